/*
 * Files rows in three hashes kept in step: by packed MAC bytes, by MAC text, and by row with the
 * keys it was filed under, which forget() uses to find its lists. Each lookup gives the last row
 * of a key's list.
 */
#include "untDevIndex.h"

#include "untIOTDev.h"

// The first byte ends up highest: AA BB CC DD EE FF packs to 0xAABBCCDDEEFF.
quint64 TDevIndex::keyOf(const TBUF6 &mac)
{
    quint64 key = 0;
    for (Byte b : mac)
        key = key << 8 | b;
    return key;
}

template <typename Key>
void TDevIndex::drop(QHash<Key, QList<TZEL_IOTDev *>> &rows, const Key &key, TZEL_IOTDev *row)
{
    const auto it = rows.find(key);
    if (it == rows.end())
        return;
    it->removeOne(row);
    // A list left empty is erased, so constLast() in the lookups always has a row.
    if (it->isEmpty())
        rows.erase(it);
}

void TDevIndex::file(TZEL_IOTDev *row)
{
    const Keys now{keyOf(row->DevMACBuf()), row->DevMACStr()};
    const auto filed = FKeys.constFind(row);
    if (filed != FKeys.cend()) {
        // Unchanged keys leave the row where it is; changed ones drop it and append it at the end
        // of its new lists.
        if (filed->buf == now.buf && filed->text == now.text)
            return;
        forget(row);
    }
    FByBuf[now.buf].append(row);
    FByText[now.text].append(row);
    FKeys.insert(row, now);
}

void TDevIndex::forget(TZEL_IOTDev *row)
{
    const auto filed = FKeys.constFind(row);
    if (filed == FKeys.cend())
        return;
    drop(FByBuf, filed->buf, row);
    drop(FByText, filed->text, row);
    FKeys.erase(filed);
}

TZEL_IOTDev *TDevIndex::lastByMACBuf(const TBUF6 &mac) const
{
    const auto it = FByBuf.constFind(keyOf(mac));
    return it == FByBuf.cend() ? nullptr : it->constLast();
}

TZEL_IOTDev *TDevIndex::lastByMACStr(const QString &mac) const
{
    const auto it = FByText.constFind(mac);
    return it == FByText.cend() ? nullptr : it->constLast();
}
