/*
 * Holds plain value records for the cloud service's replies. Each wrapper pairs status and info
 * with a data part that is unused, a single record or a list of records. Defaulted equality
 * compares every field in declaration order, so two replies are equal only when all texts match
 * and all list elements match in order.
 */
#pragma once
// The cloud account service's reply records. Every value is kept as the text
// the server sent; the fields are listed in the order a reply fills them.
// `status` starts as "0", so a reply that never arrives reads as a refusal.

#include <QList>
#include <QString>

// The wrapper for replies that carry only a status and an info text.
struct TJSInfoReturn {
    QString status = QStringLiteral("0");
    QString info;
    QString data; // never filled: these replies carry no data
    friend bool operator==(const TJSInfoReturn &, const TJSInfoReturn &) = default;
};

// One user record. All fields start empty, including status, which has no "0" default, unlike the
// wrappers' status.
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
    friend bool operator==(const TUserReadData &, const TUserReadData &) = default;
};

// Wraps a single user record rather than a list.
struct TUserRead {
    QString status = QStringLiteral("0");
    QString info;
    TUserReadData data;
    friend bool operator==(const TUserRead &, const TUserRead &) = default;
};

// The same fields as TDevInfoData, without img.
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
    friend bool operator==(const TDevActiveData &, const TDevActiveData &) = default;
};

// Wraps a single activated-device record.
struct TDevActive {
    QString status = QStringLiteral("0");
    QString info;
    TDevActiveData data;
    friend bool operator==(const TDevActive &, const TDevActive &) = default;
};

// One device in a device list; img is the only field that TDevActiveData lacks.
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
    friend bool operator==(const TDevInfoData &, const TDevInfoData &) = default;
};

// A fresh value has status "0" and no devices.
struct TCloudDevs {
    QString status = QStringLiteral("0");
    QString info;
    QList<TDevInfoData> data;
    friend bool operator==(const TCloudDevs &, const TCloudDevs &) = default;
};

// Compared as a whole, so a change to any field, such as weburl, makes two entries unequal.
struct TNewsListData {
    QString id;
    QString img;
    QString status;
    QString title;
    QString create_time;
    QString weburl;
    friend bool operator==(const TNewsListData &, const TNewsListData &) = default;
};

struct TNewsList {
    QString status = QStringLiteral("0");
    QString info;
    QList<TNewsListData> data;
    friend bool operator==(const TNewsList &, const TNewsList &) = default;
};

// One product. Its fields are texts too, so imgtime is compared as text, not as a time.
struct TProduct {
    QString id;
    QString sn;
    QString name;
    QString img;
    QString create_time;
    QString imgtime;
    QString weburl;
    friend bool operator==(const TProduct &, const TProduct &) = default;
};

struct TProductsList {
    QString status = QStringLiteral("0");
    QString info;
    QList<TProduct> data;
    friend bool operator==(const TProductsList &, const TProductsList &) = default;
};

// One feedback entry; read_time stays an empty text until a reply fills it.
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
    friend bool operator==(const TFeedBackData &, const TFeedBackData &) = default;
};

struct TFeedBackList {
    QString status = QStringLiteral("0");
    QString info;
    QList<TFeedBackData> data;
    friend bool operator==(const TFeedBackList &, const TFeedBackList &) = default;
};
