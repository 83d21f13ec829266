#pragma once
// The device list's lookup of rows by MAC: by the six MAC bytes (search
// replies) and by the MAC text (cloud records, manual add), each giving the
// row nearest the end of the list in constant time. Rows are filed in list
// order, so the last row filed under a key is the one a scan from the end
// would meet first.

#include "untPublic.h"

#include <QHash>
#include <QList>
#include <QString>

class TZEL_IOTDev;

class TDevIndex
{
public:
    // Files `row` under its current MAC bytes and text. A row filed before
    // whose MAC changed moves to its new keys; an unchanged one stays put.
    // A new key's rows keep list order only when rows are filed as they are
    // appended, which is how the list adds them.
    void file(TZEL_IOTDev *row);
    void forget(TZEL_IOTDev *row);

    TZEL_IOTDev *lastByMACBuf(const TBUF6 &mac) const;
    TZEL_IOTDev *lastByMACStr(const QString &mac) const;

private:
    struct Keys {
        quint64 buf = 0;
        QString text;
    };
    static quint64 keyOf(const TBUF6 &mac);
    template <typename Key>
    static void drop(QHash<Key, QList<TZEL_IOTDev *>> &rows, const Key &key, TZEL_IOTDev *row);

    QHash<quint64, QList<TZEL_IOTDev *>> FByBuf;
    QHash<QString, QList<TZEL_IOTDev *>> FByText;
    QHash<TZEL_IOTDev *, Keys> FKeys;
};
