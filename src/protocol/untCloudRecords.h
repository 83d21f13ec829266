#pragma once
// The cloud account service's reply records. Every value is kept as the text
// the server sent; the fields are listed in the order a reply fills them.
// `status` starts as "0", so a reply that never arrives reads as a refusal.

#include <QList>
#include <QString>

struct TJSInfoReturn {
    QString status = QStringLiteral("0");
    QString info;
    QString data; // never filled: these replies carry no data
};

struct TUserReadData {
    QString id;
    QString account;
    QString nickname;
    QString password;
    QString bind_account;
    QString last_login_time;
    QString last_login_ip;
    QString login_count;
    QString verify;
    QString email;
    QString name;
    QString tel;
    QString address;
    QString remark;
    QString create_time;
    QString update_time;
    QString status;
    QString type_id;
    QString admininfo;
    QString newscount;
    QString newstime;
    QString feedbackcount;
};

struct TUserRead {
    QString status = QStringLiteral("0");
    QString info;
    TUserReadData data;
};

struct TDevActiveData {
    QString id;
    QString mac;
    QString name;
    QString pass;
    QString func;
    QString _type;
    QString hardver;
    QString softver;
    QString status;
    QString uid;
    QString create_time;
};

struct TDevActive {
    QString status = QStringLiteral("0");
    QString info;
    TDevActiveData data;
};

struct TDevInfoData {
    QString id;
    QString mac;
    QString name;
    QString pass;
    QString func;
    QString _type;
    QString hardver;
    QString softver;
    QString img; // address of the device picture
    QString status;
    QString uid;
    QString create_time;
};

struct TCloudDevs {
    QString status = QStringLiteral("0");
    QString info;
    QList<TDevInfoData> data;
};

struct TNewsListData {
    QString id;
    QString img;
    QString status;
    QString title;
    QString create_time;
    QString weburl;
};

struct TNewsList {
    QString status = QStringLiteral("0");
    QString info;
    QList<TNewsListData> data;
};

struct TProduct {
    QString id;
    QString sn;
    QString name;
    QString img;
    QString create_time;
    QString imgtime;
    QString weburl;
};

struct TProductsList {
    QString status = QStringLiteral("0");
    QString info;
    QList<TProduct> data;
};

struct TFeedBackData {
    QString id;
    QString uid;
    QString msg;
    QString contact;
    QString System;
    QString _type;
    QString create_time;
    QString read_time;
    QString status;
};

struct TFeedBackList {
    QString status = QStringLiteral("0");
    QString info;
    QList<TFeedBackData> data;
};
