// Device replies as a device or a relay may send them, in any segments.
// Properties: a stream gives the same payloads however the bytes are cut
// into chunks, and keeps less than one largest frame between chunks; every
// payload raises at most one decoder signal, and none when DeviceReplyDecoder::decode
// refuses it; a reply frame packed alone scans back to exactly its payload.
#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "Framing.h"
#include "FuzzCheck.h"
#include "SignalCounter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

using namespace Framing;

namespace {

QList<QByteArray> readWhole(QByteArrayView bytes)
{
    ReplyStream stream;
    QList<QByteArray> payloads = stream.feed(bytes);
    payloads += stream.finish();
    return payloads;
}

QList<QByteArray> readInChunks(QByteArrayView bytes, const std::vector<size_t> &cuts)
{
    ReplyStream stream;
    QList<QByteArray> payloads;
    qsizetype at = 0;
    for (size_t cut : cuts) {
        const qsizetype size = std::min<qsizetype>(qsizetype(cut), bytes.size() - at);
        payloads += stream.feed(bytes.sliced(at, size));
        FUZZ_CHECK(stream.pendingSize() < MaxReplySize, "the kept tail is not bounded");
        at += size;
    }
    payloads += stream.feed(bytes.sliced(at));
    payloads += stream.finish();
    FUZZ_CHECK(stream.pendingSize() == 0, "bytes kept after Finish");
    return payloads;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static DeviceReplyDecoder api;
    static SignalCounter counter(&api);
    FuzzedDataProvider provider(data, size);
    DeviceRequest::lastSentCode = provider.ConsumeIntegral<quint8>(); // some replies are read against the last request
    std::vector<size_t> cuts(provider.ConsumeIntegralInRange<size_t>(0, 8));
    for (size_t &cut : cuts)
        cut = provider.ConsumeIntegralInRange<size_t>(0, 64);
    const std::string rest = provider.ConsumeRemainingBytesAsString();
    const QByteArrayView bytes(rest.data(), qsizetype(rest.size()));

    const QList<QByteArray> payloads = readWhole(bytes);
    FUZZ_CHECK(readInChunks(bytes, cuts) == payloads, "chunks give other payloads than the whole");
    for (const QByteArray &payload : payloads) {
        counter.Count = 0;
        const bool taken = api.decode(payload);
        FUZZ_CHECK(counter.Count <= 1, "more than one signal for one payload");
        FUZZ_CHECK(taken || counter.Count == 0, "a signal for a refused payload");
    }

    if (!bytes.isEmpty() && bytes.size() < 0xFFFF) {
        const QList<QByteArray> again = replyPayloads(packReply(bytes));
        FUZZ_CHECK(again.size() == 1 && again.first() == bytes, "a packed frame scans back differently");
    }
    return 0;
}
