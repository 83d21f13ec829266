/*
 * Cuts request frames out of a TCP byte stream and makes the filler bytes and hex text used on the
 * way out. checkFrameAt judges the bytes at one offset, and takeRequestFrames walks the buffer
 * with it, stepping over whole frames or single bad bytes and stopping at the first frame not yet
 * fully arrived.
 */
#include "SimFraming.h"

#include "Framing.h"
#include "Wire.h"

namespace SimFraming {

namespace {

constexpr qsizetype HeaderSize = 4; // head, length

enum class FrameCheck { Complete, Incomplete, Invalid };

FrameCheck checkFrameAt(QByteArrayView bytes, qsizetype at)
{
    using namespace Framing;
    if (quint8(bytes[at]) != RequestHead[0])
        return FrameCheck::Invalid;
    if (at + 1 >= bytes.size())
        return FrameCheck::Incomplete;
    if (quint8(bytes[at + 1]) != RequestHead[1])
        return FrameCheck::Invalid;
    if (at + HeaderSize > bytes.size())
        return FrameCheck::Incomplete;
    const qsizetype length = Wire::readBigEndian16(bytes, at + 2);
    if (length < 2 || length > MaxRequestLength) // flag byte and a command code at least
        return FrameCheck::Invalid;
    // Layout: two head bytes, a big-endian length, `length` bytes starting with a flag byte, then
    // a checksum over the length field and those bytes. With length 3 a frame is 8 bytes and its
    // checksum sits at at+7.
    const qsizetype checksumAt = at + HeaderSize + length;
    if (checksumAt >= bytes.size())
        return FrameCheck::Incomplete;
    if (byteSum(bytes.sliced(at + 2, length + 2)) != quint8(bytes[checksumAt]))
        return FrameCheck::Invalid;
    return FrameCheck::Complete;
}

} // namespace

QList<QByteArray> takeRequestFrames(QByteArray &buffer)
{
    QList<QByteArray> payloads;
    const QByteArrayView bytes(buffer);
    qsizetype at = 0;
    while (at < bytes.size()) {
        const FrameCheck check = checkFrameAt(bytes, at);
        if (check == FrameCheck::Incomplete)
            break;
        if (check == FrameCheck::Invalid) {
            ++at;
            continue;
        }
        const qsizetype length = Wire::readBigEndian16(bytes, at + 2);
        // The flag byte is left out, so length 3 gives a 2-byte payload; the bytes are copied out
        // of the view before the buffer is trimmed.
        payloads.append(bytes.sliced(at + HeaderSize + 1, length - 1).toByteArray());
        at += HeaderSize + length + 1;
    }
    buffer.remove(0, at);
    return payloads;
}

QByteArray junk(int count)
{
    // A lone AA and a trailing 55 make a careless scanner trip, but no AA 55 pair appears.
    static constexpr char pattern[] = {'\x00', '\xAA', '\x13', '\x55'};
    QByteArray out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(pattern[i % 4]);
    return out;
}

QString hex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

} // namespace SimFraming
