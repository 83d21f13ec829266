#pragma once
// Vocabulary shared by the whole program: link enumerations, the discovery
// reply, stored device records, channel kinds, names, timed tasks, PWM values,
// the byte-level encodings of the device protocol and a few small helpers.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

using Byte = quint8;
using Word = quint16;

// ---- enumerations (ordinals travel in events and are compared in code) ----

enum TIOTNETSTYLE : quint8 { NET_LAN = 0, NET_REMOTE = 1, NET_DEFAULT = 2 };

enum TIOTNETSTATE : quint8 {
    NET_CNNT = 0,
    NET_CNNTING = 1,
    NET_DISCNNT = 2,
    NET_PSDERR = 3,
    NET_TIMEOUT = 4,
    NET_OK = 5,
    NET_OFFLINE = 6,
    NET_NOPER = 7,
    NET_CNNTFAILED = 8,
};

enum TIOTYPE : quint8 { IO_OUT = 0, IO_IN = 1, IO_PWM = 2, IO_REG = 3, IO_Red = 4, IO_NIL = 5 };

enum TDEVTYPE : quint8 { DEV_IOT1 = 0, DEV_WIFIIOMINI = 1, DEV_GPRSRTU = 2 };

enum TTASKLOOPSTYLE : quint8 {
    TASK_LOOP_ONE = 0,
    TASK_LOOP_MIN = 1,
    TASK_LOOP_HR = 2,
    TASK_LOOP_DAY = 3,
    TASK_LOOP_MON = 4,
};

enum TTASKSTATE : quint8 { TASK_STATE_ON = 0, TASK_STATE_OFF = 1, TASK_STATE_DEL = 2 };

// ---- byte arrays and lists ----

using TBUF2 = std::array<Byte, 2>;
using TBUF3 = std::array<Byte, 3>;
using TBUF4 = std::array<Byte, 4>;
using TBUF6 = std::array<Byte, 6>;
using TBUF16 = std::array<Byte, 16>;
using TIDBuf = std::array<Byte, 2>;
using TBools = QList<bool>;
using TBools7 = std::array<bool, 7>;

// ---- records ----

// The 36-byte LAN discovery reply exactly as received.
struct TUDPRcvRcd {
    static constexpr qsizetype Size = 36;

    TBUF3 Head{};
    Byte DevType = 0;
    Byte DevID = 0;
    TBUF4 DevIP{};
    TBUF6 DevMAC{};
    TBUF2 SoftVer{};
    TBUF2 HardVer{};
    TBUF16 DevName{};
    Byte CHK = 0;

    // Bytes past the end of a shorter input read as 0.
    static TUDPRcvRcd fromBytes(QByteArrayView bytes);
    QByteArray toBytes() const;
};

// Per-device panel options, stored with the device.
struct TDevParam {
    TBools LockArr;
    bool TouchMode = true;
    // Element-wise: Qt 6.4's QList<bool> comparison hands a null pointer to
    // memcmp when one side was emptied with clear().
    bool operator==(const TDevParam &other) const
    {
        return TouchMode == other.TouchMode
            && std::equal(LockArr.begin(), LockArr.end(), other.LockArr.begin(), other.LockArr.end());
    }
};

// A device as stored in the settings file and exchanged with the device list.
struct TIniDev {
    QString Name;
    QString MAC;
    QString IP;
    Word Port = 0;
    QString DevPassword;
    Byte DevType = 0;
    Byte CtrlByte = 0;
    bool Activation = false;
    TDevParam DevParam;
    // Set when the stored password was written under another key (the
    // computer's key changed): the enciphered password and its key check as
    // the file held them. They are saved back unchanged, and the password is
    // unknown here, until a new one is given.
    QString SealedPassword;
    QString SealedKeyCheck;
    bool operator==(const TIniDev &) const = default;
};
using TIniDevs = QList<TIniDev>;

struct TFeedMsg {
    bool _Type = false;
    QString Msg;
    bool operator==(const TFeedMsg &) const = default;
};
using TFeedMsgs = QList<TFeedMsg>;

struct TIOName {
    TIOName() = default;
    TIOName(Byte ctrlType, Byte beiYong, QString name)
        : CtrlType(ctrlType), BeiYong(beiYong), Name(std::move(name))
    {
    }

    Byte CtrlType = 0;
    Byte BeiYong = 0;
    QString Name;
    // The name field as the device sent it; empty for a record made here.
    // While Name still reads as these bytes they go back unchanged, so a
    // picture change does not rewrite a name that text cannot hold exactly
    // (a stray byte shows as U+FFFD and would grow when encoded again).
    QByteArray NameBytes;
    // Equal when they show the same: picture number, spare byte and name.
    bool operator==(const TIOName &other) const
    {
        return CtrlType == other.CtrlType && BeiYong == other.BeiYong && Name == other.Name;
    }
};
using TIONames = QList<TIOName>;

struct TTaskRcd {
    Byte ID = 0;
    bool Enable = false;
    TTASKLOOPSTYLE LoopStyle = TASK_LOOP_ONE;
    QDateTime StartTime;  // local wall clock
    QByteArray CMD;       // request payload the device runs; 4 bytes on the wire
    TBools7 Week{};
    bool operator==(const TTaskRcd &) const = default;
};
using TTaskRcds = QList<TTaskRcd>;

struct TPWM {
    Byte Duty = 0;
    Word HZ = 0;
    bool operator==(const TPWM &) const = default;
};
using TPWMs = QList<TPWM>;
using THZs = QList<Word>;
using TREGs = QList<float>;

// ---- program-wide values; the three ports are replaced from program.ini ----

inline Word TCPLANPort = 8899;
inline Word TCPRemotePort = 8900;
inline Word UDPSCanPort = 1901;
inline Word RouterUDPPort = 1902;
inline constexpr std::array<Byte, 4> SearchCMD{0xFF, 0x01, 0x01, 0x02};
inline const QString DefDevPassword = QStringLiteral("velto");
inline constexpr Word UDPTimeOut = 3000;
inline constexpr QChar MACSeparator = u'-';
inline constexpr std::array<Byte, 8> BitMask{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

// ---- shared run-time state (UI thread only) ----

using TAccountBuf = std::array<Byte, 8>;
inline TAccountBuf LoginAccount{};
inline TAccountBuf LoginPassword{};
// Command code of the last request the selected session sent.
inline Byte LastCMD = 0;

// ---- helpers ----

bool BitIsSet(QByteArrayView bytes, Word n);
bool BytesEqual(QByteArrayView a, QByteArrayView b, qsizetype count);
QString IPBufToStr(const TBUF4 &ip);
bool CheckSumOK(QByteArrayView bytes, qsizetype n);
// The byte that makes the sum of bytes and it 0 modulo 256.
Byte CheckSumOf(QByteArrayView bytes);
QString UTF8BufToStr(QByteArrayView bytes);
QByteArray StrToUTF8Bytes(const QString &text);
// StrToUTF8Bytes(text) cut to at most maxBytes bytes at a character boundary,
// so that a fixed-size field never ends inside a character.
QByteArray Utf8Prefix(const QString &text, qsizetype maxBytes);
// Both texts in the system's 8-bit code page; nothing changes unless both are non-empty.
void SetAccountBufs(const QByteArray &account, const QByteArray &password);
// An item that is not hexadecimal, or an empty item (two separators in a row,
// a separator at either end), sets *ok to false (the bytes read so far stay).
TBUF6 MACStrToBuf(const QString &text, bool *ok = nullptr);
QString MACBufToStr(const TBUF6 &mac);
QString FormatMACStr(const QString &text);
QString CompactMACStr(const QString &text);
QString UnixToDateStr(const QString &unixSeconds);
// The bytes a device password travels as: in the password line and in
// Sys_Set_Password alike, so a password set from here always logs in.
QByteArray DevPasswordBytes(const QString &password);

template <std::size_t N>
QByteArrayView bytesOf(const std::array<Byte, N> &buf)
{
    return QByteArrayView(reinterpret_cast<const char *>(buf.data()), qsizetype(N));
}

// ---- wire encodings shared by requests and replies ----
namespace Wire {

constexpr qsizetype IONameLen = 14;
constexpr qsizetype TaskRcdLen = 11;

// The bytes given, in order (a command code and its fields).
QByteArray byteList(std::initializer_list<Byte> bytes);

// Bytes outside `bytes` read as 0.
Word readBE16(QByteArrayView bytes, qsizetype at);
quint32 readBE32(QByteArrayView bytes, qsizetype at);
void appendBE16(QByteArray &out, Word value);
void appendBE32(QByteArray &out, quint32 value);

// Bit i of the list is bit (i mod 8) of byte (i div 8).
TBools decodeBits(QByteArrayView bytes);
QByteArray encodeBits(const TBools &bits);

// 16-bit raw r: r <= 0x8000 gives r/10, otherwise -(r-0x8000)/10.
float decodeRegister(Word raw);
// The nearest representable value, clamped to -3276.7 .. 3276.8; a value that
// rounds to 0 is 0, so the sign never flips. NaN gives 0.
Word encodeRegister(float value);

// Seconds from 1970-01-01 00:00:00 counted on the local wall clock. The
// wall clock travels as a UTC date-time (its date() and time() are the wall
// clock), so that a time the local zone skips at a summer-time change is
// still a valid value. encodeTime takes date() and time() whatever the zone.
QDateTime decodeTime(quint32 seconds);
quint32 encodeTime(const QDateTime &localTime);

Byte ioTypeToByte(TIOTYPE type);
TIOTYPE byteToIOType(Byte kind);

// The 14-byte channel name record; decoding accepts fewer bytes.
TIOName decodeName(QByteArrayView record);
QByteArray encodeName(const TIOName &name);

// The 11-byte task record of replies; a loop-style nibble above 4 keeps
// `previous`. Bytes past the end of a shorter record read as 0.
TTaskRcd decodeTask(QByteArrayView record, TTASKLOOPSTYLE previous = TASK_LOOP_ONE);
// The 10 bytes that follow the ID in a record (the body of Task_Set_Add).
QByteArray encodeTaskBody(const TTaskRcd &task);

// The first `size` bytes of text, zero-padded to `size`.
QByteArray fixedField(const QByteArray &text, qsizetype size);

} // namespace Wire
