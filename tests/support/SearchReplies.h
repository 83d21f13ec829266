#pragma once
// Search replies as a simulated device sends them (checksum right), for tests
// that fill the device list or feed the search without a broadcast.

#include "SearchReply.h"
#include "Wire.h"

#include <QtGlobal>

namespace SearchReplies {

inline SearchReply fromDevice(const IPv4Bytes &ipv4, const MacBytes &mac, QByteArrayView name)
{
    // A longer name is a mistake in the test, not a name to cut.
    if (name.size() > qsizetype(sizeof(DeviceNameBytes)))
        qFatal("SearchReplies: a device name has at most 16 bytes");
    SearchReply reply;
    reply.header = {0xFF, 0x24, 0x01};
    reply.deviceType = 1;
    reply.deviceId = 0x06;
    reply.ipv4 = ipv4;
    reply.mac = mac;
    reply.name = Wire::fixedArray<sizeof(DeviceNameBytes)>(name);
    reply.checksum = Wire::checksumOf(reply.toBytes().first(SearchReply::Size - 1));
    return reply;
}

inline SearchReply loopback(const MacBytes &mac, QByteArrayView name)
{
    return fromDevice({127, 0, 0, 1}, mac, name);
}

} // namespace SearchReplies
