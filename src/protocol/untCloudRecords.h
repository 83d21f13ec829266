#pragma once
// The cloud account's device records, as the device download returns them.
// Every value is kept as the text the server sent.

#include <QList>
#include <QString>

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
    QString status;
    QString info;
    QList<TDevInfoData> data;
};
