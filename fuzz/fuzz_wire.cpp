// The wire encodings of device replies and requests. Properties: bit lists
// and big-endian numbers encode back to the bytes they came from; a channel
// name record, once decoded, encodes to a stable record whose name is the
// decoded name or (when that needs more than 12 bytes) a prefix of it; a
// task record decoded, encoded and decoded again is the same task; a
// register value survives raw -> value -> raw, and value -> raw keeps the
// sign and stays within half a tenth of the clamped value; a time survives
// seconds -> local time -> seconds in a zone with summer time.
#include "DeviceRecords.h"
#include "FuzzCheck.h"
#include "Wire.h"

#include <QDateTime>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace Wire;

namespace {

QByteArray bytes(FuzzedDataProvider &provider, size_t max)
{
    const std::string s = provider.ConsumeRandomLengthString(max);
    return QByteArray(s.data(), qsizetype(s.size()));
}

void bitLists(FuzzedDataProvider &provider)
{
    const QByteArray in = bytes(provider, 64);
    const BitList bits = decodeBits(in);
    FUZZ_CHECK(bits.size() == 8 * in.size(), "bit count");
    FUZZ_CHECK(encodeBits(bits) == in, "bit list does not encode back");
}

void numbers(FuzzedDataProvider &provider)
{
    const quint16 w = provider.ConsumeIntegral<quint16>();
    const quint32 d = provider.ConsumeIntegral<quint32>();
    QByteArray out = bytes(provider, 8);
    const qsizetype at = out.size();
    appendBigEndian16(out, w);
    appendBigEndian32(out, d);
    FUZZ_CHECK(readBigEndian16(out, at) == w && readBigEndian32(out, at + 2) == d, "numbers do not read back");
    FUZZ_CHECK(readBigEndian16(out, out.size() - 1) == quint16(quint8(out.back()) << 8), "a byte past the end is not 0");
}

void names(FuzzedDataProvider &provider)
{
    const ChannelName first = decodeChannelName(bytes(provider, ChannelNameSize));
    const QByteArray record = encodeChannelName(first);
    FUZZ_CHECK(record.size() == ChannelNameSize, "name record size");
    const ChannelName second = decodeChannelName(record);
    FUZZ_CHECK(encodeChannelName(second) == record, "name record is not stable");
    FUZZ_CHECK(second.pictureIndex == first.pictureIndex && second.spare == first.spare, "name record fields");
    if (first.text.toUtf8().size() <= 12)
        FUZZ_CHECK(second.text == first.text, "a name that fits changed");
    else
        FUZZ_CHECK(first.text.startsWith(second.text), "a long name was not cut to a prefix");
}

void tasks(FuzzedDataProvider &provider)
{
    const QByteArray record = bytes(provider, TaskRecordSize);
    const TimedTask first = decodeTask(record);
    const QByteArray body = encodeTaskBody(first);
    FUZZ_CHECK(body.size() == TaskRecordSize - 1, "task body size");
    const TimedTask second = decodeTask(char(first.id) + body);
    FUZZ_CHECK(second == first, "task record does not come back");
}

void registers(FuzzedDataProvider &provider)
{
    const quint16 raw = provider.ConsumeIntegral<quint16>();
    FUZZ_CHECK(encodeRegister(decodeRegister(raw)) == raw, "register raw does not come back");
    const float value = provider.ConsumeFloatingPoint<float>();
    if (std::isnan(value))
        return;
    const float back = decodeRegister(encodeRegister(value));
    const float clamped = std::clamp(value, -3276.7f, 3276.8f);
    FUZZ_CHECK(!(back > 0 && value < 0) && !(back < 0 && value > 0), "register sign flipped");
    FUZZ_CHECK(std::abs(double(back) - double(clamped)) <= 0.0501, "register value not the nearest");
}

void times(FuzzedDataProvider &provider)
{
    const quint32 seconds = provider.ConsumeIntegral<quint32>();
    FUZZ_CHECK(encodeTime(decodeTime(seconds)) == seconds, "time does not come back");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Summer time starts and ends inside the range of the wire's seconds.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    switch (provider.ConsumeIntegralInRange(0, 5)) {
    case 0: bitLists(provider); break;
    case 1: numbers(provider); break;
    case 2: names(provider); break;
    case 3: tasks(provider); break;
    case 4: registers(provider); break;
    default: times(provider); break;
    }
    return 0;
}
