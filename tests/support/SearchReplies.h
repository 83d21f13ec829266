#pragma once
// Search replies as a device on loopback sends them, for tests that fill the
// device list without a broadcast.

#include "SearchReply.h"
#include "Wire.h"

#include <QtGlobal>

namespace SearchReplies {

inline SearchReply loopback(const MacBytes &mac, QByteArrayView name)
{
    // A longer name is a mistake in the test, not a name to cut.
    if (name.size() > qsizetype(sizeof(DeviceNameBytes)))
        qFatal("SearchReplies::loopback: a device name has at most 16 bytes");
    SearchReply reply;
    reply.header = {0xFF, 0x24, 0x01};
    reply.deviceType = 1;
    reply.deviceId = 0x06;
    reply.ipv4 = {127, 0, 0, 1};
    reply.mac = mac;
    reply.name = Wire::fixedArray<sizeof(DeviceNameBytes)>(name);
    reply.checksum = Wire::checksumOf(reply.toBytes().first(SearchReply::Size - 1));
    return reply;
}

} // namespace SearchReplies
