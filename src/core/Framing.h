#pragma once
// Frame wrapping of the device protocol.
//   request: 55 AA, length (flag + payload) big-endian, flag 00, payload, checksum
//   reply:   AA 55, the same layout
// The checksum is the low 8 bits of the sum of the length, flag and payload bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>
#include <optional>

namespace Framing {

constexpr quint8 RequestHead[2] = {0x55, 0xAA};
constexpr quint8 ReplyHead[2] = {0xAA, 0x55};

quint8 byteSum(QByteArrayView bytes);
QByteArray packRequest(QByteArrayView payload);
// The device side of the same framing (the simulator and tests use it).
QByteArray packReply(QByteArrayView payload);

// The largest reply frame: a 16-bit length field plus head, length and checksum.
constexpr qsizetype MaxReplySize = 0xFFFF + 5;

// What a scan of received bytes found: the payloads of the whole reply frames,
// in order, and where the bytes kept for an unfinished frame start
// (bytes.size() when none are kept).
struct ScanResult {
    QList<QByteArray> payloads;
    qsizetype tailStart = 0;
};

// The reply frames of one connection, whatever segments they arrive in: the
// payloads are those of the whole stream read at once, from left to right.
// After a frame is taken the scan goes on behind it, so nothing inside a frame
// is read again; a bad checksum or a length field of 0 moves on by one byte.
// Each byte is looked at a fixed number of times, so the cost is linear in the
// bytes fed. Only what may still be a frame is kept for the next chunk: junk
// before a frame head is dropped at once, and the kept tail is shorter than
// MaxReplySize.
class ReplyStream
{
public:
    ReplyStream();
    ~ReplyStream();
    // The payloads completed by this chunk, in order.
    QList<QByteArray> feed(QByteArrayView chunk);
    // Ends the data here: unfinished frames are skipped and what follows
    // them is read. The stream is empty afterwards.
    QList<QByteArray> finish();
    // Bytes kept for frames that may still complete.
    qsizetype pendingSize() const;
    void clear();

private:
    struct State;
    std::unique_ptr<State> d;
};

// One chunk taken alone: the payloads a stream gives for it, and where the
// bytes it would keep for the next chunk start (bytes.size() when none).
ScanResult scanReplies(QByteArrayView bytes);
// One chunk taken alone, a frame cut by its end skipped.
QList<QByteArray> replyPayloads(QByteArrayView chunk);

// Router-join datagrams (UDP, both directions): FF, payload length
// big-endian, payload (command first), 8-bit sum of the length and payload.
QByteArray packRouter(QByteArrayView payload);
// The payload of a well-formed router datagram, or nothing.
std::optional<QByteArray> routerPayload(QByteArrayView datagram);

} // namespace Framing
