/*
 * Implements the shared protocol helpers. The 36-byte discovery reply is copied field by field at
 * fixed offsets, checksums make a byte sum zero modulo 256, text fields pass through UTF-8 with
 * blanks and control characters trimmed at both ends, and MAC text is parsed, formatted and
 * compacted. The Wire functions turn numbers, bit lists, registers, times, channel types, names
 * and task records into big-endian device bytes and back. Decoders pad or bound-check first, so
 * bytes outside a short buffer read as 0 instead of going out of range.
 */
#include "untPublic.h"

#include "zelIOTTCPProtocol.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// Copies N bytes starting at `at`; the caller must make sure at + N is within `from`, which
// fromBytes does by padding first.
template <std::size_t N>
void copyBytes(std::array<Byte, N> &to, QByteArrayView from, qsizetype at)
{
    std::copy_n(reinterpret_cast<const Byte *>(from.data()) + at, N, to.begin());
}

// `bytes`, zero-padded to at least `size` bytes.
QByteArray paddedTo(QByteArrayView bytes, qsizetype size)
{
    QByteArray out = bytes.toByteArray();
    if (out.size() < size)
        out.append(QByteArray(size - out.size(), '\0'));
    return out;
}

// Out-of-range reads give 0, which readBE16 and readBE32 rely on for short replies.
Byte byteAt(QByteArrayView bytes, qsizetype at)
{
    return at >= 0 && at < bytes.size() ? Byte(bytes[at]) : 0;
}

template <std::size_t N>
void appendBytes(QByteArray &out, const std::array<Byte, N> &buf)
{
    out.append(bytesOf(buf));
}

// Code points 0 to 32: NUL padding of fixed fields, tabs, line ends and space.
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

// Strips only the ends; blanks and controls inside the text stay. "\0\0AB C\0" gives "AB C".
QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Drops every '-' and every space anywhere in the text, not only between pairs.
QString withoutMacSeparators(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c != MACSeparator && c != u' ')
            out.append(c);
    }
    return out;
}

} // namespace

// ---- TUDPRcvRcd ----

TUDPRcvRcd TUDPRcvRcd::fromBytes(QByteArrayView input)
{
    // Padding to Size first makes every fixed offset below readable; bytes past 35 in a longer
    // input are ignored.
    const QByteArray padded = paddedTo(input, Size);
    const QByteArrayView bytes(padded);
    TUDPRcvRcd r;
    // Offsets: Head 0–2, type 3, ID 4, IP 5–8, MAC 9–14, software version 15–16, hardware version
    // 17–18, name 19–34, checksum 35.
    copyBytes(r.Head, bytes, 0);
    r.DevType = Byte(bytes[3]);
    r.DevID = Byte(bytes[4]);
    copyBytes(r.DevIP, bytes, 5);
    copyBytes(r.DevMAC, bytes, 9);
    copyBytes(r.SoftVer, bytes, 15);
    copyBytes(r.HardVer, bytes, 17);
    copyBytes(r.DevName, bytes, 19);
    r.CHK = Byte(bytes[35]);
    return r;
}

QByteArray TUDPRcvRcd::toBytes() const
{
    // Appends the fields in the order fromBytes reads them, 3+1+1+4+6+2+2+16+1 = 36 bytes, so
    // fromBytes(r.toBytes()) gives back r.
    QByteArray out;
    out.reserve(Size);
    appendBytes(out, Head);
    out.append(char(DevType));
    out.append(char(DevID));
    appendBytes(out, DevIP);
    appendBytes(out, DevMAC);
    appendBytes(out, SoftVer);
    appendBytes(out, HardVer);
    appendBytes(out, DevName);
    out.append(char(CHK));
    return out;
}

// ---- helpers ----

bool BitIsSet(QByteArrayView bytes, Word n)
{
    // Bit n is bit n mod 8 of byte n div 8: n = 10 reads mask 0x04 of byte 1. A bit past the end
    // reads as not set.
    const qsizetype index = n / 8;
    return index < bytes.size() && (Byte(bytes[index]) & BitMask[n % 8]) != 0;
}

// A count of zero or less is equal; a side shorter than count is unequal.
bool BytesEqual(QByteArrayView a, QByteArrayView b, qsizetype count)
{
    if (count <= 0)
        return true;
    if (a.size() < count || b.size() < count)
        return false;
    return a.first(count) == b.first(count);
}

QString IPBufToStr(const TBUF4 &ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
}

Byte CheckSumOf(QByteArrayView bytes)
{
    // Negates the byte sum modulo 256: for bytes 01 02 the sum is 3, so the checksum is 0xFD, and
    // 3 + 0xFD = 0x100 ≡ 0.
    return Byte(0 - zelIOTTCPProtocol::ByteSum(bytes));
}

// Treats byte n-1 as the checksum of the n-1 bytes before it; n outside 1..size fails.
bool CheckSumOK(QByteArrayView bytes, qsizetype n)
{
    if (n < 1 || n > bytes.size())
        return false;
    return Byte(bytes[n - 1]) == CheckSumOf(bytes.first(n - 1));
}

// Trimming removes the zero padding of fixed fields, so a 16-byte name field "AB" followed by 14
// zero bytes reads as "AB".
QString UTF8BufToStr(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    // QString::fromUtf8 turns invalid sequences into U+FFFD.
    return trimControls(QString::fromUtf8(bytes));
}

QByteArray StrToUTF8Bytes(const QString &text)
{
    return trimControls(text).toUtf8();
}

// Example: "aé" is 61 C3 A9; with maxBytes 2 the cut lands on A9, a continuation byte, so it steps
// back to 1 and gives just 61.
QByteArray Utf8Prefix(const QString &text, qsizetype maxBytes)
{
    const QByteArray bytes = StrToUTF8Bytes(text);
    if (bytes.size() <= maxBytes)
        return bytes;
    // A negative maxBytes is treated as 0 and gives an empty result.
    qsizetype cut = std::max<qsizetype>(maxBytes, 0);
    // Step back over continuation bytes (10xxxxxx) to the start of the character.
    while (cut > 0 && (Byte(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return bytes.left(cut);
}

// Each buffer is zeroed first, then takes at most the first 8 bytes, so a shorter text leaves zero
// bytes after it.
void SetAccountBufs(const QByteArray &account, const QByteArray &password)
{
    if (account.isEmpty() || password.isEmpty())
        return;
    auto fill = [](TAccountBuf &buf, const QByteArray &text) {
        buf.fill(0);
        std::copy_n(text.constData(), std::min<qsizetype>(text.size(), 8), buf.begin());
    };
    fill(LoginAccount, account);
    fill(LoginPassword, password);
}

TBUF6 MACStrToBuf(const QString &text, bool *ok)
{
    static const QRegularExpression separators(QStringLiteral("[- ]"));
    // Items are split on '-' or a space; only the first six are read, and any after them are
    // ignored.
    const QStringList items = text.trimmed().split(separators);
    TBUF6 mac{};
    // "5E-8A-1C---" or "AA--BB-CC-DD-EE" must not become a device 00-00-00-00-00-00.
    bool allHex = text.trimmed().isEmpty() || !items.contains(QString());
    if (allHex && items.size() >= 6) {
        for (int i = 0; i < 6 && allHex; ++i) {
            // toUInt clears allHex on a non-hex item, which also ends the loop; that item's byte
            // is left 0.
            const uint value = items.at(i).toUInt(&allHex, 16);
            allHex = allHex && value <= 0xFF;
            if (allHex)
                mac[i] = Byte(value);
        }
    }
    if (ok)
        *ok = allHex;
    return mac;
}

// Each byte becomes two uppercase hex digits, joined with '-': 0A 1B … gives "0A-1B-…".
QString MACBufToStr(const TBUF6 &mac)
{
    QStringList parts;
    for (Byte b : mac)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(MACSeparator);
}

QString FormatMACStr(const QString &text)
{
    QString out = withoutMacSeparators(text).toUpper();
    // The separator goes at the 1-based position 3i, appended when that lies past the end.
    for (qsizetype i = 1; i <= 5; ++i) {
        if (i <= out.size() + 1)
            out.insert(std::min(3 * i - 1, out.size()), MACSeparator);
    }
    return out;
}

// "AA-BB CC" gives "aabbcc".
QString CompactMACStr(const QString &text)
{
    return withoutMacSeparators(text).toLower();
}

// Text that is not an integer gives an empty string. The time is shown in UTC, so "0" gives
// "1970-01-01 00:00:00".
QString UnixToDateStr(const QString &unixSeconds)
{
    bool ok = false;
    const qint64 seconds = unixSeconds.toLongLong(&ok);
    if (!ok)
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QByteArray DevPasswordBytes(const QString &password)
{
    return password.toUtf8();
}

// ---- wire encodings ----

namespace Wire {

// Each value is appended as one byte, so { 0x01, 5 } gives the two bytes 01 05.
QByteArray byteList(std::initializer_list<Byte> bytes)
{
    QByteArray out;
    out.reserve(qsizetype(bytes.size()));
    for (Byte b : bytes)
        out.append(char(b));
    return out;
}

Word readBE16(QByteArrayView bytes, qsizetype at)
{
    // Example: 12 34 at `at` gives 0x1234.
    return Word(byteAt(bytes, at) << 8 | byteAt(bytes, at + 1));
}

quint32 readBE32(QByteArrayView bytes, qsizetype at)
{
    // Two big-endian halves; 12 34 56 78 gives 0x12345678.
    return quint32(readBE16(bytes, at)) << 16 | readBE16(bytes, at + 2);
}

void appendBE16(QByteArray &out, Word value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

void appendBE32(QByteArray &out, quint32 value)
{
    appendBE16(out, Word(value >> 16));
    appendBE16(out, Word(value & 0xFFFF));
}

// Every byte gives eight entries, lowest bit first: 0x05 gives true, false, true, false, false,
// false, false, false.
TBools decodeBits(QByteArrayView bytes)
{
    TBools bits;
    bits.reserve(bytes.size() * 8);
    for (char c : bytes) {
        for (Byte mask : BitMask)
            bits.append((Byte(c) & mask) != 0);
    }
    return bits;
}

QByteArray encodeBits(const TBools &bits)
{
    // Rounds up to whole bytes, so 9 entries take 2 bytes; unused high bits stay 0.
    QByteArray out((bits.size() + 7) / 8, '\0');
    for (qsizetype i = 0; i < bits.size(); ++i) {
        if (bits.at(i))
            out[i / 8] = char(Byte(out[i / 8]) | BitMask[i % 8]);
    }
    return out;
}

float decodeRegister(Word raw)
{
    // 0x8000 is the positive end, 3276.8; 0x8001 already reads as -0.1, and 25 reads as 2.5.
    if (raw <= 0x8000)
        return float(raw) / 10.0f;
    return -float(raw - 0x8000) / 10.0f;
}

Word encodeRegister(float value)
{
    if (std::isnan(value))
        return 0;
    // In double, so that the product neither overflows nor loses the tenth.
    const double tenths = std::clamp(std::round(double(value) * 10.0), -double(0x7FFF), double(0x8000));
    // -0.04 rounds to -0.0, which compares >= 0 and so encodes as 0, not 0x8000. -2.5 gives -25
    // and so 0x8019; the clamp floor -32767 gives 0xFFFF.
    if (tenths >= 0)
        return Word(tenths);
    return Word(0x8000 + Word(-tenths));
}

QDateTime decodeTime(quint32 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

quint32 encodeTime(const QDateTime &localTime)
{
    if (!localTime.isValid())
        return 0;
    // Relabels the wall-clock date and time as UTC: 08:00 local becomes the seconds of 08:00 UTC,
    // matching decodeTime.
    const QDateTime wall(localTime.date(), localTime.time(), QTimeZone::utc());
    return quint32(wall.toSecsSinceEpoch());
}

Byte ioTypeToByte(TIOTYPE type)
{
    // IO_NIL goes out as 0, the same byte as IO_OUT; every other type goes out as its ordinal.
    return type == IO_NIL ? 0 : Byte(type);
}

TIOTYPE byteToIOType(Byte kind)
{
    // Bytes 1–4 map to their types; 0 and anything above 4 become IO_OUT, so IO_NIL never comes
    // back from the wire.
    return (kind >= 1 && kind <= 4) ? TIOTYPE(kind) : IO_OUT;
}

// Byte 0 is the picture, byte 1 the spare, and bytes 2–13 the name; any field the record is too
// short for keeps its default.
TIOName decodeName(QByteArrayView record)
{
    TIOName name;
    if (record.size() > 0)
        name.CtrlType = Byte(record[0]);
    if (record.size() > 1)
        name.BeiYong = Byte(record[1]);
    if (record.size() > 2) {
        name.NameBytes = record.sliced(2, std::min<qsizetype>(record.size() - 2, 12)).toByteArray();
        name.Name = UTF8BufToStr(name.NameBytes);
    }
    return name;
}

QByteArray encodeName(const TIOName &name)
{
    QByteArray out;
    out.reserve(IONameLen);
    out.append(char(name.CtrlType));
    out.append(char(name.BeiYong));
    // Sends the received bytes back unchanged while the text still matches them; otherwise the new
    // name is cut at a character boundary. Either way the field is 12 bytes, so the record is 2 +
    // 12 = 14.
    const bool unchanged = !name.NameBytes.isEmpty() && UTF8BufToStr(name.NameBytes) == name.Name;
    out.append(fixedField(unchanged ? name.NameBytes : Utf8Prefix(name.Name, 12), 12));
    return out;
}

TTaskRcd decodeTask(QByteArrayView input, TTASKLOOPSTYLE previous)
{
    const QByteArray padded = paddedTo(input, TaskRcdLen);
    const QByteArrayView record(padded);
    TTaskRcd task;
    task.ID = Byte(record[0]);
    const Byte flags = Byte(record[1]);
    // Bit 7 is the enable flag and the low nibble is the loop style; bits 4–6 are ignored.
    task.Enable = (flags & 0x80) != 0;
    const Byte loop = flags & 0x0F;
    task.LoopStyle = loop <= TASK_LOOP_MON ? TTASKLOOPSTYLE(loop) : previous;
    // Bytes 2–5 hold the big-endian start seconds and bytes 6–9 the command; bits 0–6 of byte 10
    // are the seven week days, and bit 7 is ignored.
    task.StartTime = decodeTime(readBE32(record, 2));
    task.CMD = record.sliced(6, 4).toByteArray();
    const Byte days = Byte(record[10]);
    for (int i = 0; i < 7; ++i)
        task.Week[i] = (days & BitMask[i]) != 0;
    return task;
}

QByteArray encodeTaskBody(const TTaskRcd &task)
{
    QByteArray out;
    out.reserve(TaskRcdLen - 1);
    // The reverse of decodeTask without the ID byte: flags, 4 time bytes, 4 command bytes, 1 day
    // byte, 10 in all.
    out.append(char((task.Enable ? 0x80 : 0x00) | Byte(task.LoopStyle)));
    appendBE32(out, encodeTime(task.StartTime));
    out.append(fixedField(task.CMD, 4));
    Byte days = 0;
    for (int i = 0; i < 7; ++i) {
        if (task.Week[i])
            days |= BitMask[i];
    }
    out.append(char(days));
    return out;
}

QByteArray fixedField(const QByteArray &text, qsizetype size)
{
    // Longer text is cut to size and shorter text is padded, so the result is always exactly size
    // bytes.
    QByteArray out = text.left(size);
    out.append(QByteArray(size - out.size(), '\0'));
    return out;
}

} // namespace Wire
