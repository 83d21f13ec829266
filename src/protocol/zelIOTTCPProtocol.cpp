/*
 * Builds and parses the device's framed messages. pack writes the head, a big-endian length
 * counting the flag and payload, a zero flag, the payload, and an 8-bit sum of everything after
 * the head; request and reply frames differ only in their head. ScanReplyFrames walks a received
 * chunk byte by byte and keeps the payload of each frame whose sum matches. Router datagrams use a
 * lighter FF-led layout whose length counts the payload alone.
 */
#include "zelIOTTCPProtocol.h"

namespace zelIOTTCPProtocol {

namespace {

QByteArray pack(const Byte (&head)[2], QByteArrayView payload)
{
    const Word length = Word(payload.size() + 1);
    QByteArray frame;
    frame.reserve(payload.size() + 6);
    frame.append(char(head[0]));
    frame.append(char(head[1]));
    Wire::appendBE16(frame, length);
    frame.append('\0');
    frame.append(payload);
    // The sum skips the two head bytes and covers the length, flag and payload.
    frame.append(char(ByteSum(QByteArrayView(frame).sliced(2))));
    return frame;
}

} // namespace

Byte ByteSum(QByteArrayView bytes)
{
    Byte sum = 0;
    for (char c : bytes)
        sum = Byte(sum + Byte(c));
    return sum;
}

QByteArray FramePack(QByteArrayView payload)
{
    return pack(RequestHead, payload);
}

QByteArray ReplyFramePack(QByteArrayView payload)
{
    return pack(ReplyHead, payload);
}

QList<QByteArray> ScanReplyFrames(QByteArrayView chunk)
{
    QList<QByteArray> payloads;
    const qsizetype n = chunk.size();
    for (qsizetype i = 0; i + 3 < n; ++i) {
        if (Byte(chunk[i]) != ReplyHead[0] || Byte(chunk[i + 1]) != ReplyHead[1])
            continue;
        const qsizetype length = Wire::readBE16(chunk, i + 2);
        if (length == 0)
            break;
        // Example: at i the length field 4 covers the flag at i+4 and payload bytes i+5..i+7, so
        // the checksum sits at i+8.
        const qsizetype checksumAt = i + length + 4;
        if (checksumAt >= n)
            continue;
        if (ByteSum(chunk.sliced(i + 2, length + 2)) != Byte(chunk[checksumAt]))
            continue;
        // The payload is the length minus the one flag byte, starting right after the flag.
        payloads.append(chunk.sliced(i + 5, length - 1).toByteArray());
    }
    return payloads;
}

QByteArray RouterFramePack(QByteArrayView payload)
{
    QByteArray frame(1, char(0xFF));
    Wire::appendBE16(frame, Word(payload.size()));
    frame.append(payload);
    frame.append(char(ByteSum(QByteArrayView(frame).sliced(1))));
    return frame;
}

std::optional<QByteArray> RouterFramePayload(QByteArrayView datagram)
{
    // Five bytes is FF, two length bytes, one payload byte and the sum, so an empty payload is
    // refused.
    if (datagram.size() < 5 || Byte(datagram[0]) != 0xFF)
        return std::nullopt;
    const qsizetype length = Wire::readBE16(datagram, 1);
    // Example: length 3 needs exactly 7 bytes; trailing or missing bytes reject the datagram.
    if (datagram.size() != length + 4)
        return std::nullopt;
    if (ByteSum(datagram.sliced(1, length + 2)) != Byte(datagram.back()))
        return std::nullopt;
    return datagram.sliced(3, length).toByteArray();
}

} // namespace zelIOTTCPProtocol
