#pragma once
// Frame wrapping of the device protocol.
//   request: 55 AA, length (flag + payload) big-endian, flag 00, payload, checksum
//   reply:   AA 55, the same layout
// The checksum is the low 8 bits of the sum of the length, flag and payload bytes.

#include "untPublic.h"

#include <QList>

#include <optional>

namespace zelIOTTCPProtocol {

constexpr Byte RequestHead[2] = {0x55, 0xAA};
constexpr Byte ReplyHead[2] = {0xAA, 0x55};

Byte ByteSum(QByteArrayView bytes);
QByteArray FramePack(QByteArrayView payload);
// The device side of the same framing (the simulator and tests use it).
QByteArray ReplyFramePack(QByteArrayView payload);

// Finds the reply frames in one received chunk and returns their payloads in
// order. Each chunk stands alone: a frame cut by the chunk's end is dropped.
// After a frame the scan goes on at the next byte, so it also looks inside the
// frame just found; a frame whose length field is 0 ends the scan.
QList<QByteArray> ScanReplyFrames(QByteArrayView chunk);

// Router-join datagrams (UDP, both directions): FF, payload length
// big-endian, payload (command first), 8-bit sum of the length and payload.
QByteArray RouterFramePack(QByteArrayView payload);
// The payload of a well-formed router datagram, or nothing.
std::optional<QByteArray> RouterFramePayload(QByteArrayView datagram);

} // namespace zelIOTTCPProtocol
