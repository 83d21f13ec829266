#pragma once
// The device list's lookup of rows by MAC: by the six MAC bytes (search
// replies) and by the MAC text (cloud records, manual add), each giving the
// row nearest the end of the list in constant time. Rows are filed in list
// order, so the last row filed under a key is the one a scan from the end
// would meet first.

#include "MacAddress.h"

#include <QHash>
#include <QList>
#include <QString>

class DeviceRow;

class MacIndex
{
public:
    // Files `row` under its current MAC bytes and text. A row filed before
    // whose MAC changed moves to its new keys; an unchanged one stays put.
    // A new key's rows keep list order only when rows are filed as they are
    // appended, which is how the list adds them.
    void update(DeviceRow *row);
    void remove(DeviceRow *row);

    DeviceRow *lastByMacBytes(const MacBytes &mac) const;
    DeviceRow *lastByMacText(const QString &mac) const;

private:
    struct Keys {
        quint64 buf = 0;
        QString text;
    };
    static quint64 keyOf(const MacBytes &mac);
    template <typename Key>
    static void drop(QHash<Key, QList<DeviceRow *>> &rows, const Key &key, DeviceRow *row);

    QHash<quint64, QList<DeviceRow *>> m_byBytes;
    QHash<QString, QList<DeviceRow *>> m_byText;
    QHash<DeviceRow *, Keys> m_keys;
};
