/*
 * Converts MAC address text between forms: parse reads six hex bytes from items split on '-' or
 * space, toText writes bytes as upper-case pairs joined by Separator, normalized puts separators
 * back into typed text, and compact strips them for comparing. normalized and compact both start
 * from withoutMacSeparators, which drops both '-' and space, so they accept the same inputs.
 */
#include "MacAddress.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace MacAddress {
namespace {

QString withoutMacSeparators(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Both characters parse accepts as separators are dropped, so "5E 8A-1C" and "5E8A1C" give
        // the same digits.
        if (c != Separator && c != u' ')
            out.append(c);
    }
    return out;
}

} // namespace

MacBytes parse(const QString &text, bool *ok)
{
    static const QRegularExpression separators(QStringLiteral("[- ]"));
    const QStringList items = text.trimmed().split(separators);
    MacBytes mac{};
    // "5E-8A-1C---" or "AA--BB-CC-DD-EE" must not become a device 00-00-00-00-00-00.
    bool allHex = text.trimmed().isEmpty() || !items.contains(QString());
    if (allHex && items.size() >= 6) {
        // Only the first six items are read, and any later items are ignored; a failed toUInt sets
        // allHex to false, which ends the loop with the bytes read so far kept.
        for (int i = 0; i < 6 && allHex; ++i) {
            const uint value = items.at(i).toUInt(&allHex, 16);
            // A hex item such as "1FF" parses but does not fit a byte, so it fails here.
            allHex = allHex && value <= 0xFF;
            if (allHex)
                mac[i] = quint8(value);
        }
    }
    if (ok)
        *ok = allHex;
    return mac;
}

QString toText(const MacBytes &mac)
{
    QStringList parts;
    for (quint8 b : mac)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(Separator);
}

QString normalized(const QString &text)
{
    QString out = withoutMacSeparators(text).toUpper();
    // The separator goes at the 1-based position 3i, appended when that lies past the end.
    for (qsizetype i = 1; i <= 5; ++i) {
        // Trace for "5E8A1C": separators go in at 2, 5 and 8, then at the end twice, giving
        // "5E-8A-1C---"; twelve digits give "5E-8A-1C-00-3F-A2" with no trailing separator.
        if (i <= out.size() + 1)
            out.insert(std::min(3 * i - 1, out.size()), Separator);
    }
    return out;
}

QString compact(const QString &text)
{
    // "5E-8A 1C" and "5e8a1c" both give "5e8a1c", so stored and typed forms compare equal.
    return withoutMacSeparators(text).toLower();
}

} // namespace MacAddress
