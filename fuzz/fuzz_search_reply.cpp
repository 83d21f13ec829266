// UDP search replies, from anyone on the LAN. Property: a datagram is taken
// exactly when the reply rule says so: 36 bytes, FF 24 01, a device type
// other than 0, and all 36 bytes summing to 0 modulo 256. Inputs are tried
// as they come and mended towards the rule, so both answers are reached.
#include "FuzzCheck.h"
#include "LanSearch.h"

#include <QByteArray>

namespace {

bool ruleAccepts(QByteArrayView d)
{
    if (d.size() != 36 || quint8(d[0]) != 0xFF || quint8(d[1]) != 0x24 || quint8(d[2]) != 0x01 || d[3] == 0)
        return false;
    unsigned sum = 0;
    for (char c : d)
        sum += quint8(c);
    return sum % 256 == 0;
}

void check(QByteArrayView d)
{
    FUZZ_CHECK(LanSearch::isSearchReply(d) == ruleAccepts(d), "search reply rule differs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input = inputBytes(data, size);
    check(input);
    if (size < 37)
        return 0;
    // The first byte chooses what to mend in the 36 bytes after it.
    const quint8 how = data[0];
    QByteArray d = input.sliced(1, 36).toByteArray();
    if (how & 1) {
        d[0] = char(0xFF);
        d[1] = char(0x24);
        d[2] = char(0x01);
    }
    if (how & 2) {
        unsigned sum = 0;
        for (int i = 0; i < 35; ++i)
            sum += quint8(d[i]);
        d[35] = char(quint8(256 - sum % 256));
    }
    check(d);
    return 0;
}
