/*
 * Keeps three hashes in step: rows by packed MAC bytes, rows by MAC text, and each row's keys as
 * last filed. remove() finds the lists to leave from those stored keys without asking the row, and
 * each lookup returns the last row in a key's list.
 */
#include "MacIndex.h"

#include "DeviceRow.h"

// The first byte lands highest: 01 02 03 04 05 06 packs to 0x010203040506.
quint64 MacIndex::keyOf(const MacBytes &mac)
{
    quint64 key = 0;
    for (quint8 b : mac)
        key = key << 8 | b;
    return key;
}

template <typename Key>
void MacIndex::drop(QHash<Key, QList<DeviceRow *>> &rows, const Key &key, DeviceRow *row)
{
    const auto it = rows.find(key);
    if (it == rows.end())
        return;
    it->removeOne(row);
    // An emptied list is erased, so a key that is found always has a row and constLast() never
    // meets an empty list.
    if (it->isEmpty())
        rows.erase(it);
}

void MacIndex::update(DeviceRow *row)
{
    const Keys now{keyOf(row->macBytes()), row->macText()};
    const auto filed = m_keys.constFind(row);
    if (filed != m_keys.cend()) {
        // Unchanged keys keep the row's place; a changed one is dropped and appended at the end of
        // its new lists.
        if (filed->buf == now.buf && filed->text == now.text)
            return;
        remove(row);
    }
    m_byBytes[now.buf].append(row);
    m_byText[now.text].append(row);
    m_keys.insert(row, now);
}

void MacIndex::remove(DeviceRow *row)
{
    const auto filed = m_keys.constFind(row);
    if (filed == m_keys.cend())
        return;
    drop(m_byBytes, filed->buf, row);
    drop(m_byText, filed->text, row);
    m_keys.erase(filed);
}

DeviceRow *MacIndex::lastByMacBytes(const MacBytes &mac) const
{
    const auto it = m_byBytes.constFind(keyOf(mac));
    return it == m_byBytes.cend() ? nullptr : it->constLast();
}

DeviceRow *MacIndex::lastByMacText(const QString &mac) const
{
    const auto it = m_byText.constFind(mac);
    return it == m_byText.cend() ? nullptr : it->constLast();
}
