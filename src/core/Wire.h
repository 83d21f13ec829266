#pragma once
// The byte-level encodings of the device protocol, shared by requests and
// replies: fields, checksums, numbers, bits, times, names and task records.

#include "DeviceRecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <array>
#include <initializer_list>

namespace Wire {

inline constexpr std::array<quint8, 8> BitMask{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

// A fixed-size byte array seen as bytes.
template <std::size_t N>
QByteArrayView bytesOf(const std::array<quint8, N> &buf)
{
    return QByteArrayView(reinterpret_cast<const char *>(buf.data()), qsizetype(N));
}

// `bytes` cut or zero-padded to an array of N bytes.
template <std::size_t N>
std::array<quint8, N> fixedArray(QByteArrayView bytes)
{
    std::array<quint8, N> buf{};
    for (std::size_t i = 0; i < N && qsizetype(i) < bytes.size(); ++i)
        buf[i] = quint8(bytes[qsizetype(i)]);
    return buf;
}

bool bitIsSet(QByteArrayView bytes, quint16 n);
bool firstBytesEqual(QByteArrayView a, QByteArrayView b, qsizetype count);
// The byte that makes the sum of bytes and it 0 modulo 256.
quint8 checksumOf(QByteArrayView bytes);
// The last of the first n bytes is the checksum of the ones before it.
bool checksumMatches(QByteArrayView bytes, qsizetype n);
// UTF-8 bytes as text, character for character: invalid sequences become
// U+FFFD and a leading byte-order mark stays (QString::fromUtf8 drops it).
QString utf8Text(QByteArrayView bytes);
// A text field of a record: its bytes up to the first zero byte, as UTF-8,
// blanks and control characters trimmed. Every text a device sends is shown
// through this one rule.
QString textFromField(QByteArrayView bytes);
QByteArray fieldFromText(const QString &text);
// fieldFromText(text) cut to at most maxBytes bytes at a character boundary,
// so that a fixed-size field never ends inside a character.
QByteArray utf8Prefix(const QString &text, qsizetype maxBytes);
// The bytes a device password travels as: in the password line and in
// the password request alike, so a password set from here always logs in.
QByteArray passwordBytes(const QString &password);

constexpr qsizetype ChannelNameSize = 14;
constexpr qsizetype TaskRecordSize = 11;

// The bytes given, in order (a command code and its fields).
QByteArray bytes(std::initializer_list<quint8> bytes);

// Bytes outside `bytes` read as 0.
quint16 readBigEndian16(QByteArrayView bytes, qsizetype at);
quint32 readBigEndian32(QByteArrayView bytes, qsizetype at);
void appendBigEndian16(QByteArray &out, quint16 value);
void appendBigEndian32(QByteArray &out, quint32 value);

// Bit i of the list is bit (i mod 8) of byte (i div 8).
BitList decodeBits(QByteArrayView bytes);
QByteArray encodeBits(const BitList &bits);

// 16-bit raw r: r <= 0x8000 gives r/10, otherwise -(r-0x8000)/10.
float decodeRegister(quint16 raw);
// The nearest representable value, clamped to -3276.7 .. 3276.8; a value that
// rounds to 0 is 0, so the sign never flips. NaN gives 0.
quint16 encodeRegister(float value);

// Seconds from 1970-01-01 00:00:00 counted on the local wall clock. The
// wall clock travels as a UTC date-time (its date() and time() are the wall
// clock), so that a time the local zone skips at a summer-time change is
// still a valid value. encodeTime takes date() and time() whatever the zone.
QDateTime decodeTime(quint32 seconds);
quint32 encodeTime(const QDateTime &localTime);

quint8 channelKindCode(ChannelKind type);
ChannelKind channelKindFromCode(quint8 kind);

// The 14-byte channel name record; decoding accepts fewer bytes.
ChannelName decodeChannelName(QByteArrayView record);
QByteArray encodeChannelName(const ChannelName &name);

// The 11-byte task record of replies; a loop-style nibble above 4 keeps
// `previous`. Bytes past the end of a shorter record read as 0.
TimedTask decodeTask(QByteArrayView record, TaskRepeat previous = TaskRepeat::Once);
// The 10 bytes that follow the ID in a record (the body of DeviceRequest::addTask).
QByteArray encodeTaskBody(const TimedTask &task);

// The first `size` bytes of text, zero-padded to `size`.
QByteArray fixedField(const QByteArray &text, qsizetype size);

} // namespace Wire
