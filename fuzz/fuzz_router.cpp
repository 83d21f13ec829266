// Router-join datagrams, from anyone on the LAN. Properties: a datagram is
// taken exactly when it is the frame the packer makes of its payload, and
// every payload packs and unpacks to itself; the access-point list gives
// the records between CR LF pairs (ssid, one byte, signal), at most 30, each
// shown as its ssid text (up to a zero byte, as every device text) and signal,
// and keeping the ssid's own bytes for the join.
#include "Framing.h"
#include "FuzzCheck.h"
#include "RouterJoin.h"
#include "Wire.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

void checkFrames(QByteArrayView datagram)
{
    const RouterDatagram re = RouterJoin::parseDatagram(datagram);
    if (re.valid) {
        const QByteArray payload = char(re.command) + re.payload;
        FUZZ_CHECK(Framing::packRouter(payload) == datagram, "took a datagram that is no frame");
    }
    if (!datagram.isEmpty() && datagram.size() <= 0xFFFF) {
        const RouterDatagram back = RouterJoin::parseDatagram(Framing::packRouter(datagram));
        FUZZ_CHECK(back.valid && char(back.command) == datagram[0] && back.payload == datagram.sliced(1),
                   "a packed payload does not come back");
    }
}

// The same list read another way: whole records between "\r\n" boundaries
// of the byte before the list and the list.
void checkList(QByteArrayView list, quint8 byteBefore)
{
    const QList<RouterJoin::AccessPoint> entries = RouterJoin::parseAccessPoints(list, byteBefore);
    const QByteArray all = char(byteBefore) + list.toByteArray();
    qsizetype recordStart = 1;
    qsizetype from = 0;
    int expected = 0;
    while (expected < RouterJoin::MaxAccessPoints) {
        const qsizetype cr = all.indexOf("\r\n", from);
        if (cr < 0)
            break;
        const QByteArray record = all.mid(recordStart, cr - recordStart);
        if (cr >= recordStart && record.size() >= 2) {
            FUZZ_CHECK(expected < entries.size(), "a record is missing");
            const RouterJoin::AccessPoint &entry = entries.at(expected);
            const QByteArray ssid = record.chopped(2);
            FUZZ_CHECK(entry.ssid == ssid, "wrong ssid");
            const qsizetype zero = ssid.indexOf('\0');
            const QString shown = Wire::textFromField(zero < 0 ? ssid : ssid.first(zero));
            FUZZ_CHECK(!shown.contains(QChar::Null), "a zero character is shown");
            const QString text = shown + QStringLiteral("   [%1%]").arg(quint8(record.back()));
            FUZZ_CHECK(entry.text == text, "wrong text");
            ++expected;
        }
        recordStart = cr + 2;
        from = cr + 2;
    }
    FUZZ_CHECK(entries.size() == expected, "records that are not in the list");
}

// Whole records whose ssids hold zero bytes, as a device with a C string
// buffer may send them.
QByteArray recordsWithZeros(FuzzedDataProvider &provider)
{
    QByteArray list;
    while (provider.remaining_bytes() > 0) {
        std::string ssid = provider.ConsumeRandomLengthString(40);
        ssid.insert(provider.ConsumeIntegralInRange<std::size_t>(0, ssid.size()), 1, '\0');
        list.append(ssid.data(), qsizetype(ssid.size()));
        list.append(char(provider.ConsumeIntegral<quint8>()));
        list.append(char(provider.ConsumeIntegral<quint8>()));
        list.append("\r\n");
    }
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkFrames(inputBytes(data, size));
    FuzzedDataProvider provider(data, size);
    const quint8 before = provider.ConsumeIntegral<quint8>();
    if (provider.ConsumeBool()) {
        checkList(recordsWithZeros(provider), before);
    } else {
        const std::string list = provider.ConsumeRemainingBytesAsString();
        checkList(QByteArrayView(list.data(), qsizetype(list.size())), before);
    }
    return 0;
}
