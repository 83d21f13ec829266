#pragma once
// The LAN search: the request broadcast and the 36-byte reply of a device.

#include "MacAddress.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

using VersionBytes = std::array<quint8, 2>;
using ReplyHeaderBytes = std::array<quint8, 3>;
using IPv4Bytes = std::array<quint8, 4>;
using DeviceNameBytes = std::array<quint8, 16>;
using DeviceIdBytes = std::array<quint8, 2>;

inline constexpr std::array<quint8, 4> SearchRequest{0xFF, 0x01, 0x01, 0x02};
inline constexpr quint16 SearchTimeoutMs = 3000;

// The 36-byte LAN discovery reply exactly as received.
struct SearchReply {
    static constexpr qsizetype Size = 36;

    ReplyHeaderBytes header{};
    quint8 deviceType = 0;
    quint8 deviceId = 0;
    IPv4Bytes ipv4{};
    MacBytes mac{};
    VersionBytes firmwareVersion{};
    VersionBytes hardwareVersion{};
    DeviceNameBytes name{};
    quint8 checksum = 0;

    // Bytes past the end of a shorter input read as 0.
    static SearchReply fromBytes(QByteArrayView bytes);
    QByteArray toBytes() const;
};

QString ipv4Text(const IPv4Bytes &ip);
