#pragma once
// A device's MAC address: six bytes, shown as "5E-8A-1C-00-3F-A2".

#include <QString>

#include <array>

using MacBytes = std::array<quint8, 6>;

namespace MacAddress {

inline constexpr QChar Separator = u'-';

// An item that is not hexadecimal, or an empty item (two separators in a row,
// a separator at either end), sets *ok to false (the bytes read so far stay).
MacBytes parse(const QString &text, bool *ok = nullptr);
QString toText(const MacBytes &mac);
// Upper case with a separator after every two digits, as typed text is shown.
QString normalized(const QString &text);
// Lower case without separators: the form the cloud and the index compare.
QString compact(const QString &text);

} // namespace MacAddress
