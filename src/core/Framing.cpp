#include "Framing.h"

#include "Wire.h"

#include <algorithm>
#include <vector>

namespace Framing {

namespace {

QByteArray pack(const quint8 (&head)[2], QByteArrayView payload)
{
    const quint16 length = quint16(payload.size() + 1);
    QByteArray frame;
    frame.reserve(payload.size() + 6);
    frame.append(char(head[0]));
    frame.append(char(head[1]));
    Wire::appendBigEndian16(frame, length);
    frame.append('\0');
    frame.append(payload);
    frame.append(char(byteSum(QByteArrayView(frame).sliced(2))));
    return frame;
}

} // namespace

quint8 byteSum(QByteArrayView bytes)
{
    quint8 sum = 0;
    for (char c : bytes)
        sum = quint8(sum + quint8(c));
    return sum;
}

QByteArray packRequest(QByteArrayView payload)
{
    return pack(RequestHead, payload);
}

QByteArray packReply(QByteArrayView payload)
{
    return pack(ReplyHead, payload);
}

struct ReplyStream::State {
    // A frame head: where it starts and where its length says it ends.
    struct FrameHead {
        qint64 start;
        qint64 end;
    };

    // Stream positions count every byte fed since the last Clear().
    QByteArray buf;          // the stream from `base` on
    std::vector<quint8> sums;  // sums[k]: byte sum of the stream before base + k
    qint64 base = 0;
    qint64 scan = 0;         // where the search for frame heads goes on
    qint64 taken = 0;        // end of the last frame taken
    // Heads not yet decided, in order of start. Not a std::deque, which
    // takes half a kilobyte even empty: every device link has a stream.
    QList<FrameHead> heads;

    qint64 end() const { return base + buf.size(); }
    quint8 at(qint64 pos) const { return quint8(buf[qsizetype(pos - base)]); }

    void append(QByteArrayView chunk)
    {
        buf.append(chunk);
        sums.reserve(std::size_t(buf.size()) + 1);
        for (char c : chunk)
            sums.push_back(quint8(sums.back() + quint8(c)));
    }

    bool checksumOK(const FrameHead &h) const
    {
        // Length, flag and payload add up to the last byte.
        const quint8 sum = quint8(sums[std::size_t(h.end - 1 - base)] - sums[std::size_t(h.start + 2 - base)]);
        return sum == at(h.end - 1);
    }

    // Notes every frame head among the new bytes; one whose length field has
    // not arrived yet is looked at again with the next chunk.
    void findHeads()
    {
        const qint64 n = end();
        qint64 i = std::max(scan, taken);
        for (; i < n; ++i) {
            if (at(i) != ReplyHead[0] || (i + 1 < n && at(i + 1) != ReplyHead[1]))
                continue;
            if (i + 4 > n)
                break;
            const qint64 length = qint64(at(i + 2)) << 8 | at(i + 3);
            if (length != 0)
                heads.push_back({i, i + length + 5});
        }
        scan = i;
    }

    // Decides heads from the first on, as long as the first one is whole (or
    // the data ends here).
    void decide(QList<QByteArray> &out, bool endOfData)
    {
        while (!heads.empty() && (endOfData || heads.front().end <= end())) {
            const FrameHead h = heads.front();
            heads.pop_front();
            if (h.start < taken || h.end > end() || !checksumOK(h))
                continue;
            out.append(buf.mid(qsizetype(h.start + 5 - base), qsizetype(h.end - h.start - 6)));
            taken = h.end;
        }
        if (endOfData)
            scan = std::max(scan, end());
    }

    qint64 keptFrom() const
    {
        qint64 from = scan;
        for (const FrameHead &h : heads) {
            if (h.start >= taken) {
                from = std::min(from, h.start);
                break;
            }
        }
        return from;
    }

    // Drops what no frame can use any more. The buffer is compacted only
    // when the dead part is as large as the live one, so each byte moves a
    // bounded number of times.
    void trim()
    {
        while (!heads.empty() && heads.front().start < taken)
            heads.pop_front();
        const qint64 keepFrom = keptFrom();
        const qint64 dead = keepFrom - base;
        if (dead <= 0 || dead < end() - keepFrom)
            return;
        buf.remove(0, qsizetype(dead));
        sums.erase(sums.begin(), sums.begin() + std::ptrdiff_t(dead));
        base = keepFrom;
    }
};

ReplyStream::ReplyStream() : d(std::make_unique<State>())
{
    clear();
}

ReplyStream::~ReplyStream() = default;

void ReplyStream::clear()
{
    *d = State();
    d->sums.push_back(0);
}

QList<QByteArray> ReplyStream::feed(QByteArrayView chunk)
{
    QList<QByteArray> out;
    d->append(chunk);
    d->findHeads();
    d->decide(out, false);
    d->trim();
    return out;
}

QList<QByteArray> ReplyStream::finish()
{
    QList<QByteArray> out;
    d->decide(out, true);
    clear();
    return out;
}

qsizetype ReplyStream::pendingSize() const
{
    return qsizetype(d->end() - d->keptFrom());
}

ScanResult scanReplies(QByteArrayView bytes)
{
    ReplyStream stream;
    ScanResult scan;
    scan.payloads = stream.feed(bytes);
    scan.tailStart = bytes.size() - stream.pendingSize();
    return scan;
}

QList<QByteArray> replyPayloads(QByteArrayView chunk)
{
    ReplyStream stream;
    QList<QByteArray> payloads = stream.feed(chunk);
    payloads += stream.finish();
    return payloads;
}

QByteArray packRouter(QByteArrayView payload)
{
    QByteArray frame(1, char(0xFF));
    Wire::appendBigEndian16(frame, quint16(payload.size()));
    frame.append(payload);
    frame.append(char(byteSum(QByteArrayView(frame).sliced(1))));
    return frame;
}

std::optional<QByteArray> routerPayload(QByteArrayView datagram)
{
    if (datagram.size() < 5 || quint8(datagram[0]) != 0xFF)
        return std::nullopt;
    const qsizetype length = Wire::readBigEndian16(datagram, 1);
    if (datagram.size() != length + 4)
        return std::nullopt;
    if (byteSum(datagram.sliced(1, length + 2)) != quint8(datagram.back()))
        return std::nullopt;
    return datagram.sliced(3, length).toByteArray();
}

} // namespace Framing
