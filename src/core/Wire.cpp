/*
 * Encodes and decodes the byte fields of the device protocol: big-endian numbers, checksums, bit
 * lists, signed tenths registers, wall-clock times, channel names and task records. Reads are
 * lenient, treating bytes past the end as zero through byteAt or fixedField, while writes always
 * produce the exact field sizes. Text fields pass through textFromField and fieldFromText, which
 * share trimControls, so names are trimmed by the same rule in both directions.
 */
#include "Wire.h"

#include "Framing.h"

#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace Wire {
namespace {

// `bytes`, zero-padded to at least `size` bytes.
quint8 byteAt(QByteArrayView bytes, qsizetype at)
{
    // A negative or too-large index reads as 0 instead of touching memory outside the view.
    return at >= 0 && at < bytes.size() ? quint8(bytes[at]) : 0;
}

bool isBlankOrControl(QChar c)
{
    // Space and the C0 control characters count; DEL (127) and later characters do not.
    return c.unicode() <= 32;
}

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

} // namespace

bool bitIsSet(QByteArrayView bytes, quint16 n)
{
    const qsizetype index = n / 8;
    // Bit 10 is byte 1 with mask 0x04; a bit past the last byte reads as unset.
    return index < bytes.size() && (quint8(bytes[index]) & BitMask[n % 8]) != 0;
}

bool firstBytesEqual(QByteArrayView a, QByteArrayView b, qsizetype count)
{
    // A count of zero compares nothing, so it is true even for empty inputs.
    if (count <= 0)
        return true;
    if (a.size() < count || b.size() < count)
        return false;
    return a.first(count) == b.first(count);
}

quint8 checksumOf(QByteArrayView bytes)
{
    // The subtraction wraps modulo 256: if byteSum gives 0x15, the result is 0xEB, and 0x15 + 0xEB
    // is 0 modulo 256.
    return quint8(0 - Framing::byteSum(bytes));
}

bool checksumMatches(QByteArrayView bytes, qsizetype n)
{
    // n of zero, or more than the bytes given, has no checksum byte to read, so it fails.
    if (n < 1 || n > bytes.size())
        return false;
    return quint8(bytes[n - 1]) == checksumOf(bytes.first(n - 1));
}

QString utf8Text(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString textFromField(QByteArrayView bytes)
{
    // A field without a zero byte is read whole.
    const qsizetype end = bytes.indexOf('\0');
    return trimControls(utf8Text(end < 0 ? bytes : bytes.first(end)));
}

QByteArray fieldFromText(const QString &text)
{
    return trimControls(text).toUtf8();
}

QByteArray utf8Prefix(const QString &text, qsizetype maxBytes)
{
    const QByteArray bytes = fieldFromText(text);
    if (bytes.size() <= maxBytes)
        return bytes;
    // bytes[cut] is the first byte dropped; when it continues a character, the cut moves back. For
    // "aé" (61 C3 A9) with maxBytes 2, byte 2 is A9, so the cut falls at 1 and only "a" is kept.
    qsizetype cut = std::max<qsizetype>(maxBytes, 0);
    // Step back over continuation bytes (10xxxxxx) to the start of the character.
    while (cut > 0 && (quint8(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return bytes.left(cut);
}

QByteArray passwordBytes(const QString &password)
{
    // Unlike fieldFromText, nothing is trimmed, so leading or trailing spaces in a password are
    // kept.
    return password.toUtf8();
}

QByteArray bytes(std::initializer_list<quint8> bytes)
{
    QByteArray out;
    out.reserve(qsizetype(bytes.size()));
    for (quint8 b : bytes)
        out.append(char(b));
    return out;
}

quint16 readBigEndian16(QByteArrayView bytes, qsizetype at)
{
    // Bytes 0x12, 0x34 at the given offset give 0x1234.
    return quint16(byteAt(bytes, at) << 8 | byteAt(bytes, at + 1));
}

quint32 readBigEndian32(QByteArrayView bytes, qsizetype at)
{
    return quint32(readBigEndian16(bytes, at)) << 16 | readBigEndian16(bytes, at + 2);
}

void appendBigEndian16(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

void appendBigEndian32(QByteArray &out, quint32 value)
{
    appendBigEndian16(out, quint16(value >> 16));
    appendBigEndian16(out, quint16(value & 0xFFFF));
}

BitList decodeBits(QByteArrayView bytes)
{
    BitList bits;
    bits.reserve(bytes.size() * 8);
    for (char c : bytes) {
        for (quint8 mask : BitMask)
            bits.append((quint8(c) & mask) != 0);
    }
    return bits;
}

QByteArray encodeBits(const BitList &bits)
{
    // Eight bits per byte, rounded up: 9 bits need 2 bytes, and bits set past the list's end stay
    // 0.
    QByteArray out((bits.size() + 7) / 8, '\0');
    for (qsizetype i = 0; i < bits.size(); ++i) {
        if (bits.at(i))
            out[i / 8] = char(quint8(out[i / 8]) | BitMask[i % 8]);
    }
    return out;
}

float decodeRegister(quint16 raw)
{
    // 250 gives 25.0 and 0x8000 gives 3276.8, while 0x8001 gives -0.1.
    if (raw <= 0x8000)
        return float(raw) / 10.0f;
    return -float(raw - 0x8000) / 10.0f;
}

quint16 encodeRegister(float value)
{
    if (std::isnan(value))
        return 0;
    // In double, so that the product neither overflows nor loses the tenth.
    const double tenths = std::clamp(std::round(double(value) * 10.0), -double(0x7FFF), double(0x8000));
    if (tenths >= 0)
        return quint16(tenths);
    // -2.5 gives tenths -25, written as 0x8019, which decodeRegister reads back as -2.5; a value
    // that rounds to -0 passes the test above and is written as 0.
    return quint16(0x8000 + quint16(-tenths));
}

QDateTime decodeTime(quint32 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

quint32 encodeTime(const QDateTime &localTime)
{
    if (!localTime.isValid())
        return 0;
    // The zone is dropped and only the date and clock are kept: 1970-01-01 01:00 in any zone gives
    // 3600.
    const QDateTime wall(localTime.date(), localTime.time(), QTimeZone::utc());
    return quint32(wall.toSecsSinceEpoch());
}

quint8 channelKindCode(ChannelKind type)
{
    // ChannelNone travels as 0; every other kind travels as its enum value.
    return type == ChannelNone ? 0 : quint8(type);
}

ChannelKind channelKindFromCode(quint8 kind)
{
    // Codes outside 1..4, 0 among them, read as ChannelOutput.
    return (kind >= 1 && kind <= 4) ? ChannelKind(kind) : ChannelOutput;
}

ChannelName decodeChannelName(QByteArrayView record)
{
    ChannelName name;
    if (record.size() > 0)
        name.pictureIndex = quint8(record[0]);
    if (record.size() > 1)
        name.spare = quint8(record[1]);
    if (record.size() > 2) {
        // At most 12 name bytes follow the two one-byte fields; the raw bytes are kept so
        // encodeChannelName can send them back unchanged.
        name.wireBytes = record.sliced(2, std::min<qsizetype>(record.size() - 2, 12)).toByteArray();
        name.text = textFromField(name.wireBytes);
    }
    return name;
}

QByteArray encodeChannelName(const ChannelName &name)
{
    QByteArray out;
    out.reserve(ChannelNameSize);
    out.append(char(name.pictureIndex));
    out.append(char(name.spare));
    // While the text still matches what the stored bytes decode to, those bytes go back as they
    // came, along with anything after a zero byte or any trimmed controls; an edited name is
    // re-encoded and cut at a character boundary. Either way the record is 1 + 1 + 12 = 14 bytes.
    const bool unchanged = !name.wireBytes.isEmpty() && textFromField(name.wireBytes) == name.text;
    out.append(fixedField(unchanged ? name.wireBytes : utf8Prefix(name.text, 12), 12));
    return out;
}

TimedTask decodeTask(QByteArrayView input, TaskRepeat previous)
{
    const QByteArray padded = fixedField(input.toByteArray(), TaskRecordSize);
    const QByteArrayView record(padded);
    TimedTask task;
    // Record layout: id, flags (bit 7 enabled, low nibble repeat), 4-byte big-endian start time, 4
    // command bytes, and a day mask.
    task.id = quint8(record[0]);
    const quint8 flags = quint8(record[1]);
    task.enabled = (flags & 0x80) != 0;
    const quint8 loop = flags & 0x0F;
    task.repeat = loop <= quint8(TaskRepeat::Monthly) ? TaskRepeat(loop) : previous;
    task.startTime = decodeTime(readBigEndian32(record, 2));
    task.command = record.sliced(6, 4).toByteArray();
    const quint8 days = quint8(record[10]);
    for (int i = 0; i < 7; ++i)
        task.weekDays[i] = (days & BitMask[i]) != 0;
    return task;
}

QByteArray encodeTaskBody(const TimedTask &task)
{
    QByteArray out;
    out.reserve(TaskRecordSize - 1);
    // The body is 1 flag byte, 4 time bytes, 4 command bytes and 1 day byte, which is 10 bytes:
    // the record without its id.
    out.append(char((task.enabled ? 0x80 : 0x00) | quint8(task.repeat)));
    appendBigEndian32(out, encodeTime(task.startTime));
    out.append(fixedField(task.command, 4));
    quint8 days = 0;
    for (int i = 0; i < 7; ++i) {
        if (task.weekDays[i])
            days |= BitMask[i];
    }
    out.append(char(days));
    return out;
}

QByteArray fixedField(const QByteArray &text, qsizetype size)
{
    QByteArray out = text.left(size);
    // Longer text is cut to size and shorter text is padded with zero bytes.
    out.append(QByteArray(size - out.size(), '\0'));
    return out;
}

} // namespace Wire
