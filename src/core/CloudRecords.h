#pragma once
// The cloud account service's reply records. Every value is kept as the text
// the server sent; the fields are listed in the order a reply fills them.
// `status` starts as "0", so a reply that never arrives reads as a refusal.

#include <QList>
#include <QString>

struct StatusReply {
    QString status = QStringLiteral("0");
    QString info;
    QString data; // never filled: these replies carry no data
    friend bool operator==(const StatusReply &, const StatusReply &) = default;
};

struct UserProfile {
    QString id;
    QString account;
    QString nickname;
    QString password;
    QString bindAccount;
    QString lastLoginTime;
    QString lastLoginIP;
    QString loginCount;
    QString verify;
    QString email;
    QString name;
    QString phone;
    QString address;
    QString remark;
    QString createTime;
    QString updateTime;
    QString status;
    QString typeId;
    QString adminInfo;
    QString newsCount;
    QString newsTime;
    QString feedbackCount;
    friend bool operator==(const UserProfile &, const UserProfile &) = default;
};

struct LoginReply {
    QString status = QStringLiteral("0");
    QString info;
    UserProfile data;
    friend bool operator==(const LoginReply &, const LoginReply &) = default;
};

struct ActivatedDevice {
    QString id;
    QString mac;
    QString name;
    QString password;
    QString func;
    QString type;
    QString hardwareVersion;
    QString firmwareVersion;
    QString status;
    QString userId;
    QString createTime;
    friend bool operator==(const ActivatedDevice &, const ActivatedDevice &) = default;
};

struct ActivationReply {
    QString status = QStringLiteral("0");
    QString info;
    ActivatedDevice data;
    friend bool operator==(const ActivationReply &, const ActivationReply &) = default;
};

struct AccountDevice {
    QString id;
    QString mac;
    QString name;
    QString password;
    QString func;
    QString type;
    QString hardwareVersion;
    QString firmwareVersion;
    QString picture; // address of the device picture
    QString status;
    QString userId;
    QString createTime;
    friend bool operator==(const AccountDevice &, const AccountDevice &) = default;
};

struct DeviceListReply {
    QString status = QStringLiteral("0");
    QString info;
    QList<AccountDevice> data;
    friend bool operator==(const DeviceListReply &, const DeviceListReply &) = default;
};

struct NewsItem {
    QString id;
    QString picture;
    QString status;
    QString title;
    QString createTime;
    QString webUrl;
    friend bool operator==(const NewsItem &, const NewsItem &) = default;
};

struct NewsListReply {
    QString status = QStringLiteral("0");
    QString info;
    QList<NewsItem> data;
    friend bool operator==(const NewsListReply &, const NewsListReply &) = default;
};

struct ProductItem {
    QString id;
    QString serialNumber;
    QString name;
    QString picture;
    QString createTime;
    QString pictureTime;
    QString webUrl;
    friend bool operator==(const ProductItem &, const ProductItem &) = default;
};

struct ProductListReply {
    QString status = QStringLiteral("0");
    QString info;
    QList<ProductItem> data;
    friend bool operator==(const ProductListReply &, const ProductListReply &) = default;
};

struct FeedbackItem {
    QString id;
    QString userId;
    QString msg;
    QString contact;
    QString system;
    QString type;
    QString createTime;
    QString readTime;
    QString status;
    friend bool operator==(const FeedbackItem &, const FeedbackItem &) = default;
};

struct FeedbackListReply {
    QString status = QStringLiteral("0");
    QString info;
    QList<FeedbackItem> data;
    friend bool operator==(const FeedbackListReply &, const FeedbackListReply &) = default;
};

// One message of the feedback conversation as program.ini keeps it.
struct FeedbackMessage {
    bool fromOtherSide = false;
    QString text;
    bool operator==(const FeedbackMessage &) const = default;
};
using FeedbackMessages = QList<FeedbackMessage>;

// "yyyy-MM-dd HH:mm:ss" (UTC) of a count of seconds sent as text; empty if it
// is not a number or 0 (the server's "never").
QString unixSecondsText(const QString &unixSeconds);
