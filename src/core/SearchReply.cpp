/*
 * Converts the LAN search reply between its 36 raw bytes and SearchReply fields, and formats an
 * IPv4 field as dotted text. fromBytes and toBytes use the same fixed layout (header 0-2, type 3,
 * id 4, IPv4 5-8, MAC 9-14, versions 15-18, name 19-34, checksum 35), so reading a reply and
 * writing it back gives the same 36 bytes.
 */
#include "SearchReply.h"

#include "Wire.h"

#include <algorithm>

namespace {

template <std::size_t N>
void copyBytes(std::array<quint8, N> &to, QByteArrayView from, qsizetype at)
{
    // copy_n does no bounds check; fromBytes pads its input to Size first, so at + N never passes
    // byte 36.
    std::copy_n(reinterpret_cast<const quint8 *>(from.data()) + at, N, to.begin());
}

template <std::size_t N>
void appendBytes(QByteArray &out, const std::array<quint8, N> &buf)
{
    out.append(Wire::bytesOf(buf));
}

} // namespace

SearchReply SearchReply::fromBytes(QByteArrayView input)
{
    // Longer input is cut to Size and shorter input is zero-padded, so each index below 36 exists.
    const QByteArray padded = Wire::fixedField(input.toByteArray(), Size);
    const QByteArrayView bytes(padded);
    SearchReply r;
    copyBytes(r.header, bytes, 0);
    r.deviceType = quint8(bytes[3]);
    r.deviceId = quint8(bytes[4]);
    copyBytes(r.ipv4, bytes, 5);
    copyBytes(r.mac, bytes, 9);
    copyBytes(r.firmwareVersion, bytes, 15);
    copyBytes(r.hardwareVersion, bytes, 17);
    copyBytes(r.name, bytes, 19);
    r.checksum = quint8(bytes[35]);
    return r;
}

QByteArray SearchReply::toBytes() const
{
    QByteArray out;
    out.reserve(Size);
    appendBytes(out, header);
    out.append(char(deviceType));
    out.append(char(deviceId));
    appendBytes(out, ipv4);
    appendBytes(out, mac);
    appendBytes(out, firmwareVersion);
    appendBytes(out, hardwareVersion);
    appendBytes(out, name);
    out.append(char(checksum));
    return out;
}

QString ipv4Text(const IPv4Bytes &ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
}
