// Request payloads, framing, the frame scan and the reply decoder.
#include "zelGPIOAPI.h"
#include "zelIOTTCPProtocol.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace zelIOTTCPProtocol;

namespace {

// Turns hex text into bytes. Literals are often written as adjacent pieces such as "ff0003820101"
// "87" only to set the checksum or a field apart; the compiler joins the pieces into one string
// before this sees it.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Watches every signal of a codec and tells which ones fired.
class SignalRecorder
{
public:
    // Walks the methods from methodOffset() on, so only signals declared by the codec's own class
    // get a spy, and inherited ones such as QObject::destroyed never show up in fired(). Each spy
    // is keyed by the signal's bare name.
    explicit SignalRecorder(TZEL_GPIOAPI *codec)
    {
        const QMetaObject *mo = codec->metaObject();
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() == QMetaMethod::Signal)
                spies.emplace_back(m.name(), std::make_unique<QSignalSpy>(codec, m));
        }
    }

    // Gives one name per emission, grouped by signal in declaration order rather than in the order
    // the signals fired. replyCodes relies on this to demand exactly one emission of one signal,
    // or none at all.
    QStringList fired() const
    {
        QStringList names;
        for (const auto &[name, spy] : spies) {
            for (qsizetype i = 0; i < spy->count(); ++i)
                names << QString::fromLatin1(name);
        }
        return names;
    }

    // Returns the first spy whose signal name matches. An unknown name ends the whole run through
    // qFatal instead of failing one check, so a misspelt signal name in a test shows at once.
    QSignalSpy &spy(const char *name)
    {
        for (auto &[n, s] : spies) {
            if (n == name)
                return *s;
        }
        qFatal("no signal %s", name);
    }

private:
    // QSignalSpy is a QObject and can be neither copied nor moved, so each one is held through
    // unique_ptr and the vector may grow freely.
    std::vector<std::pair<QByteArray, std::unique_ptr<QSignalSpy>>> spies;
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the rows that the slot of
// the same name without the suffix reads through QFETCH.
class TestCodec : public QObject
{
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void framePack();
    void routerFrames_data();
    void routerFrames();
    void replyCodes_data();
    void replyCodes();
    void outputs();
    void pwmAndInfrared();
    void registers();
    void tasks();
    void names();
    void system();
    void scan_data();
    void scan();
    void streamJoinsCutFrames_data();
    void streamJoinsCutFrames();
    void streamKeepsOnlyWhatCanComplete();
    void floodIsScannedOnce_data();
    void floodIsScannedOnce();
};

// Each row pairs a request builder with the payload it must produce: the command byte first, then
// the arguments, with 16-bit values big-endian. For example PWM_HZ_Set_One(2, 1000) gives 32 02 03
// E8, since 1000 is 0x03E8.
void TestCodec::requests_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("expected");
    // A task record left at its defaults apart from a daily loop, so Enable stays off.
    TTaskRcd daily;
    daily.LoopStyle = TASK_LOOP_DAY;
    QTest::newRow("Out_Set_OFF") << TZEL_GPIOAPI::Out_Set_OFF(3) << hex("0103");
    QTest::newRow("Out_Set_ON") << TZEL_GPIOAPI::Out_Set_ON(1) << hex("0201");
    QTest::newRow("Out_Set_NOT") << TZEL_GPIOAPI::Out_Set_NOT(2) << hex("0302");
    QTest::newRow("Out_Set_OFF_All") << TZEL_GPIOAPI::Out_Set_OFF_All() << hex("04");
    QTest::newRow("Out_Set_ON_All") << TZEL_GPIOAPI::Out_Set_ON_All() << hex("05");
    QTest::newRow("Out_Get_All") << TZEL_GPIOAPI::Out_Get_All() << hex("0a");
    QTest::newRow("In_Get_All") << TZEL_GPIOAPI::In_Get_All() << hex("14");
    QTest::newRow("PWM_Duty_Set_One") << TZEL_GPIOAPI::PWM_Duty_Set_One(2, 80) << hex("220250");
    QTest::newRow("PWM_Get_All") << TZEL_GPIOAPI::PWM_Get_All() << hex("24");
    QTest::newRow("Red_Create") << TZEL_GPIOAPI::Red_Create() << hex("28");
    QTest::newRow("Red_Study") << TZEL_GPIOAPI::Red_Study(4, 2) << hex("290402");
    QTest::newRow("Red_Send") << TZEL_GPIOAPI::Red_Send(4) << hex("2a04");
    QTest::newRow("Red_Remove") << TZEL_GPIOAPI::Red_Remove(4) << hex("2b04");
    QTest::newRow("PWM_HZ_Set_One") << TZEL_GPIOAPI::PWM_HZ_Set_One(2, 1000) << hex("320203e8");
    QTest::newRow("REG_Get_All") << TZEL_GPIOAPI::REG_Get_All() << hex("40");
    QTest::newRow("Task_Get_List") << TZEL_GPIOAPI::Task_Get_List(3) << hex("5003");
    // Bytes 2 to 5 of the payload are cut out: the first two are kept, and the rest from offset 6
    // on. What remains must be 51, 03 and five zero bytes for a disabled daily task with an empty
    // CMD.
    QTest::newRow("Task_Set_Add disabled daily, empty CMD")
        << TZEL_GPIOAPI::Task_Set_Add(daily).mid(0, 2) + TZEL_GPIOAPI::Task_Set_Add(daily).mid(6)
        << hex("51030000000000");
    QTest::newRow("Task_Set_State del") << TZEL_GPIOAPI::Task_Set_State(3, TASK_STATE_DEL) << hex("520303");
    QTest::newRow("Task_Set_State on") << TZEL_GPIOAPI::Task_Set_State(1, TASK_STATE_ON) << hex("520101");
    // 1970-01-02 00:00:01 is 86 401 seconds after 1970-01-01 00:00:00, that is 0x00015181, sent as
    // four big-endian bytes after the 54.
    QTest::newRow("Task_Set_Time")
        << TZEL_GPIOAPI::Task_Set_Time(QDateTime(QDate(1970, 1, 2), QTime(0, 0, 1))) << hex("5400015181");
    // Kind byte 00 for IO_NIL and index 01 come first. The name record follows: the two number
    // bytes 03 00, then "ab" padded with zeros to 12 bytes, 14 bytes in all.
    QTest::newRow("Name_Set_One NIL kind is 0")
        << TZEL_GPIOAPI::Name_Set_One(IO_NIL, 1, {3, 0, u"ab"_s}) << hex("60000103006162") + QByteArray(10, '\0');
    // Only the first 7 bytes are compared; IO_Red is sent as kind byte 04.
    QTest::newRow("Name_Set_One infrared")
        << TZEL_GPIOAPI::Name_Set_One(IO_Red, 2, {3, 5, u"tv"_s}).left(7) << hex("60040203057476");
    QTest::newRow("Name_Get_All") << TZEL_GPIOAPI::Name_Get_All() << hex("63");
    QTest::newRow("Sys_Set_IO") << TZEL_GPIOAPI::Sys_Set_IO(4, 4, 2, 1) << hex("7204040201");
    // The old password "abc" is padded with zeros to 6 bytes and the new "1234567" is cut to its
    // first 6 bytes, so the payload is 1 + 6 + 6 = 13 bytes.
    QTest::newRow("Sys_Set_Password short old")
        << TZEL_GPIOAPI::Sys_Set_Password(u"abc"_s, u"1234567"_s) << hex("73616263000000313233343536");
    QTest::newRow("Sys_Set_Name empty") << TZEL_GPIOAPI::Sys_Set_Name(QString()) << hex("74") + QByteArray(16, '\0');
    // The name loses its edge blanks and is then cut to 16 bytes. "XYZ" is dropped, and the field
    // holds exactly 0123456789abcdef with no padding.
    QTest::newRow("Sys_Set_Name cut to 16")
        << TZEL_GPIOAPI::Sys_Set_Name(u" 0123456789abcdefXYZ "_s) << hex("74") + "0123456789abcdef";
    QTest::newRow("Sys_Set_Save") << TZEL_GPIOAPI::Sys_Set_Save() << hex("7a");
    QTest::newRow("Sys_Get_IO") << TZEL_GPIOAPI::Sys_Get_IO() << hex("7e");
}

void TestCodec::requests()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, expected);
    // Comparing spaced hex text makes a failure print both payloads byte by byte instead of raw
    // binary.
    QCOMPARE(payload.toHex(' '), expected.toHex(' '));
}

void TestCodec::framePack()
{
    // A request frame is 55 AA, a 16-bit length counting a flag byte plus the payload, the flag
    // byte 00, the payload and a checksum. For payload 02 01 the length is 3 and the checksum is
    // 00+03+00+02+01 = 06.
    QCOMPARE(FramePack(TZEL_GPIOAPI::Out_Set_ON(1)), hex("55aa0003000201" "06"));
    QCOMPARE(FramePack(TZEL_GPIOAPI::Out_Get_All()), hex("55aa0002000a0c"));
    // A reply frame starts with AA 55 instead. Its checksum also sums the length, flag and payload
    // bytes: 00+04+00+82+01+01 = 0x88.
    QCOMPARE(ReplyFramePack(hex("820101")), hex("aa5500040082010188"));
    // Only the low 8 bits of the sum are kept: 0xFF + 0x02 = 0x101 gives 0x01.
    QCOMPARE(ByteSum(hex("ff02")), Byte(0x01));
}

// A router datagram is FF, a 16-bit payload length, the payload and a checksum over the length and
// payload bytes (no flag byte): 00+03+82+01+01 = 0x87. An empty optional means the datagram is
// turned down.
void TestCodec::routerFrames_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<std::optional<QByteArray>>("payload");
    QTest::newRow("list request") << RouterFramePack(hex("01")) << std::optional(hex("01"));
    QTest::newRow("join result") << hex("ff0003820101" "87") << std::optional(hex("820101"));
    QTest::newRow("bad checksum") << hex("ff0003820101" "86") << std::optional<QByteArray>();
    // The length claims 4 bytes, but only 3 stand before the checksum.
    QTest::newRow("length field too long") << hex("ff000482010187") << std::optional<QByteArray>();
    // Length 1, payload 01 and a correct checksum 02 are all present, but the extra 00 after them
    // rejects the datagram: its size must match the length exactly.
    QTest::newRow("trailing byte") << hex("ff0001010200") << std::optional<QByteArray>();
    QTest::newRow("head") << hex("fe00010102") << std::optional<QByteArray>();
    // Three bytes leave no room for a payload and its checksum.
    QTest::newRow("too short") << hex("ff0000") << std::optional<QByteArray>();
}

void TestCodec::routerFrames()
{
    QFETCH(QByteArray, datagram);
    QFETCH(std::optional<QByteArray>, payload);
    QCOMPARE(RouterFramePayload(datagram), payload);
}

// Each row feeds one payload to ReceiveData and gives what it must return and which single signal,
// if any, must fire. An empty event means no signal at all.
void TestCodec::replyCodes_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("recognised");
    QTest::addColumn<QString>("event");
    auto row = [](const char *name, const char *payload, bool recognised, const char *event) {
        QTest::newRow(name) << hex(payload) << recognised << QString::fromLatin1(event);
    };
    row("empty", "", false, "");
    // Only payloads whose first byte has bit 7 set are taken as replies, so 02 is turned down.
    row("bit 7 clear", "0201", false, "");
    row("unknown code", "8b01", false, "");
    row("81 len 3", "810100", true, "OnOut_One");
    // A known code whose payload has the wrong size still returns true but emits nothing. The same
    // holds here for 83 with two bytes and, below, for 85 with three.
    row("83 len 2 fails rule", "8301", true, "");
    row("85 len 2", "8501", true, "OnOut_All");
    row("85 len 3 fails rule", "850100", true, "");
    row("8a bits", "8aff", true, "OnOut_Bools");
    // Some codes return false when no whole element follows them, unlike the size failures above:
    // 86 alone, 94 alone, A5 with only two bytes after it, and others further down.
    row("86 no element", "86", false, "");
    row("94 inputs", "9405", true, "OnIn_All");
    row("94 no element", "94", false, "");
    row("a0 duties", "a01020", true, "OnPWM_Duty_All");
    row("a3 one duty", "a30150", true, "OnPWM_Duty_One");
    row("a2 short", "a201", true, "");
    row("a4 pwm", "a45003e8", true, "OnPWM_All");
    row("a5 no element", "a55003", false, "");
    row("a8 create", "a803", true, "OnRed_Create");
    row("a8 short", "a8", true, "");
    row("a9 study", "a90301", true, "OnRed_Study");
    row("aa send", "aa0301", true, "OnRed_Send");
    row("ab remove", "ab0301", true, "OnRed_Remove");
    row("ab short", "ab03", true, "");
    row("ac clear", "ac01", true, "OnRed_Clear");
    row("b0 hz", "b003e8", true, "OnPWM_HZ_All");
    row("b1 no element", "b103", false, "");
    row("b2 hz one", "b20103e8", true, "OnPWM_HZ_One");
    row("b3 short", "b30103", true, "");
    row("c0 regs", "c000fd", true, "OnREG_All");
    row("c0 no element", "c000", false, "");
    row("c1 one", "c10100fd", true, "OnREG_One");
    row("c1 short", "c101", true, "");
    row("c3 part", "c3020100fd", true, "OnREG_Part");
    row("c3 no element", "c30201", false, "");
    // A task list with a count of 0 is a valid reply; only a missing count byte makes it fail.
    row("d0 empty list", "d000", true, "OnTask_List");
    row("d0 short", "d0", true, "");
    // D1 must carry exactly one 11-byte task record laid out as in tasks() below. With ten bytes,
    // nothing is emitted.
    row("d1 add", "d10580000000000201000000", true, "OnTask_Add");
    row("d1 wrong length", "d105800000000002010000", true, "");
    row("d2 state", "d20102", true, "OnTask_State");
    // State byte 07 is not accepted where 02 is, so the reply is recognised but silent.
    row("d2 state byte 7", "d20107", true, "");
    row("d3 time", "d300015181", true, "OnTask_GetTime");
    row("d4 set time", "d40100015181", true, "OnTask_SetTime");
    row("d4 wrong length", "d401000151", true, "");
    row("e0 name one", "e000010300616200000000000000000000", true, "OnName_One");
    row("e1 wrong length", "e100010300616200", true, "");
    row("e2 names", "e2030061620000000000000000000000", true, "OnName_All");
    row("e3 no element", "e303006162000000000000000000", false, "");
    row("e4 names of kind", "e404030061620000000000000000000000", true, "OnName_Type");
    row("e5 no element", "e50403006162000000000000000000", false, "");
    row("f0 info", "f07f0101020103", true, "OnSys_Info");
    row("f0 short", "f07f01", true, "");
    row("f2 io 5", "f204040201", true, "OnSys_IO");
    // F2 with five bytes and FE with six both end in OnSys_IO; four bytes are too few.
    row("fe io 6", "fe0404020102", true, "OnSys_IO");
    row("f2 io 4", "f2040402", true, "");
    row("f3 password", "f301", true, "OnSys_Password");
    row("f4 name", "f4616263000000000000000000000000" "00", true, "OnSys_Name");
    row("f5 name short", "f56162", true, "");
    row("f6 port", "f6", true, "OnSys_Port");
    row("f8 pwm2io", "f8", true, "OnSys_PWM2IO");
    row("f9 id", "f912340000", true, "OnSys_ID");
    row("fa save", "fa", true, "OnSys_Save");
    row("fa too long", "fa00", true, "");
    // FF needs one byte after it, which OnData_Incompatible passes on, as system() checks.
    row("ff incompatible", "ff72", true, "OnData_Incompatible");
    row("ff short", "ff", true, "");
    row("fb unknown", "fb", false, "");
}

void TestCodec::replyCodes()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, recognised);
    QFETCH(QString, event);
    // A fresh codec and recorder per row, so each row sees only its own signals.
    TZEL_GPIOAPI codec;
    SignalRecorder recorder(&codec);
    QCOMPARE(codec.ReceiveData(payload), recognised);
    QCOMPARE(recorder.fired(), event.isEmpty() ? QStringList() : QStringList{event});
}

void TestCodec::outputs()
{
    TZEL_GPIOAPI codec;
    SignalRecorder r(&codec);
    // 82 03 01 gives the code itself, index 3, and the byte 01 as true.
    codec.ReceiveData(hex("820301"));
    QCOMPARE(r.spy("OnOut_One").takeFirst(), (QVariantList{Byte(0x82), Byte(3), true}));
    codec.ReceiveData(hex("8400"));
    QCOMPARE(r.spy("OnOut_All").takeFirst(), (QVariantList{Byte(0x84), false}));
    // Input bits are read low bit first: 05 = 0b00000101 gives true, false, true and then five
    // false.
    codec.ReceiveData(hex("9405"));
    QCOMPARE(r.spy("OnIn_All").takeFirst().at(1).value<TBools>(),
             (TBools{true, false, true, false, false, false, false, false}));
    // 01 and 02 each set one bit, so exactly two of the outputs read true.
    codec.ReceiveData(hex("8a0102"));
    QCOMPARE(r.spy("OnOut_Bools").takeFirst().at(1).value<TBools>().count(true), 2);
}

void TestCodec::pwmAndInfrared()
{
    TZEL_GPIOAPI codec;
    SignalRecorder r(&codec);
    // The duty bytes are passed on as they came, together with their count, 3.
    codec.ReceiveData(hex("a0102030"));
    QCOMPARE(r.spy("OnPWM_Duty_All").takeFirst(), (QVariantList{Byte(0xA0), hex("102030"), Byte(3)}));
    // A4 entries are three bytes each, a byte and a big-endian word: 50 03E8 is (0x50, 1000) and
    // 0A 02CA is (0x0A, 714). The lone FF left after them is not read.
    codec.ReceiveData(hex("a45003e8" "0a02ca" "ff")); // a trailing partial entry is not read
    QCOMPARE(r.spy("OnPWM_All").takeFirst().at(1).value<TPWMs>(), (TPWMs{{0x50, 1000}, {0x0A, 714}}));
    // B1 carries 16-bit frequencies, here 0x03E8 = 1000 and 0xFFFF = 65535.
    codec.ReceiveData(hex("b103e8ffff"));
    QCOMPARE(r.spy("OnPWM_HZ_All").takeFirst().at(1).value<THZs>(), (THZs{1000, 65535}));
    codec.ReceiveData(hex("b302ffff"));
    QCOMPARE(r.spy("OnPWM_HZ_One").takeFirst(), (QVariantList{Byte(0xB3), Byte(2), Word(65535)}));
    codec.ReceiveData(hex("a8ff"));
    QCOMPARE(r.spy("OnRed_Create").takeFirst(), (QVariantList{Byte(0xA8), Byte(0xFF)}));
    codec.ReceiveData(hex("a90201"));
    QCOMPARE(r.spy("OnRed_Study").takeFirst(), (QVariantList{Byte(0xA9), Byte(2), Byte(1)}));
}

void TestCodec::registers()
{
    TZEL_GPIOAPI codec;
    SignalRecorder r(&codec);
    // Register words count tenths with a sign bit: 00FD = 253 reads 25.3 and 8001 reads -0.1. 8000
    // reads 3276.8, not zero.
    codec.ReceiveData(hex("c000fd8001800000"));
    QCOMPARE(r.spy("OnREG_All").takeFirst().at(1).value<TREGs>(), (TREGs{25.3f, -0.1f, 3276.8f}));
    // 80FD has the sign bit set over 253, so it reads -25.3.
    codec.ReceiveData(hex("c10280fd"));
    QCOMPARE(r.spy("OnREG_One").takeFirst(), (QVariantList{Byte(0xC1), Byte(2), -25.3f}));
    // The two bytes after C3, 3 and 2, are passed on as they are, then the words follow: 00FD =
    // 25.3 and 000A = 1.0.
    codec.ReceiveData(hex("c3030200fd000a"));
    QCOMPARE(r.spy("OnREG_Part").takeFirst(), (QVariantList{Byte(0xC3), Byte(3), Byte(2),
                                                            QVariant::fromValue(TREGs{25.3f, 1.0f})}));
}

void TestCodec::tasks()
{
    TZEL_GPIOAPI codec;
    SignalRecorder r(&codec);
    // One 11-byte record: ID 01, flag byte 83, start time 00015181, CMD 02030000 and week byte 7F.
    const QByteArray first = hex("01" "83" "00015181" "02030000" "7f");
    // The F in the low nibble of this flag byte names no loop style.
    const QByteArray second = hex("02" "0f" "00000000" "01030000" "00"); // bad loop nibble
    codec.ReceiveData(hex("d002") + first + second);
    const TTaskRcds tasks = r.spy("OnTask_List").takeFirst().at(2).value<TTaskRcds>();
    QCOMPARE(tasks.size(), 2);
    QCOMPARE(tasks[0].ID, Byte(1));
    // Flag byte 83 has bit 7 set, which reads as Enable.
    QVERIFY(tasks[0].Enable);
    QCOMPARE(tasks[0].StartTime, QDateTime(QDate(1970, 1, 2), QTime(0, 0, 1)));
    // 7F sets the low seven bits, one per weekday.
    QCOMPARE(tasks[0].Week, (TBools7{true, true, true, true, true, true, true}));
    QCOMPARE(tasks[1].LoopStyle, TASK_LOOP_DAY); // kept from the record before

    // A count that does not match the records gives the count and no list.
    codec.ReceiveData(hex("d002") + first + second.left(10));
    const QVariantList mismatched = r.spy("OnTask_List").takeFirst();
    QCOMPARE(mismatched.at(1).value<Byte>(), Byte(2));
    QVERIFY(mismatched.at(2).value<TTaskRcds>().isEmpty());

    codec.ReceiveData(hex("d1") + first);
    const QVariantList added = r.spy("OnTask_Add").takeFirst();
    QCOMPARE(added.at(1).value<Byte>(), Byte(1));
    QCOMPARE(added.at(2).value<TTaskRcd>().CMD, hex("02030000"));

    // State byte 03 reads as TASK_STATE_DEL, the same byte Task_Set_State(3, TASK_STATE_DEL)
    // sends.
    codec.ReceiveData(hex("d20303"));
    QCOMPARE(r.spy("OnTask_State").takeFirst(), (QVariantList{Byte(0xD2), Byte(3),
                                                               QVariant::fromValue(TASK_STATE_DEL)}));
    // 00 is passed on as false. FFFFFFFF is 4 294 967 295 seconds, which lands on 7 February 2106;
    // only the date is compared.
    codec.ReceiveData(hex("d400ffffffff"));
    const QVariantList setTime = r.spy("OnTask_SetTime").takeFirst();
    QCOMPARE(setTime.at(1).toBool(), false);
    QCOMPARE(setTime.at(2).toDateTime().date(), QDate(2106, 2, 7));
}

void TestCodec::names()
{
    TZEL_GPIOAPI codec;
    SignalRecorder r(&codec);
    // Wire::encodeName builds the 14-byte record the codec reads, so the UTF-8 bytes of 灯 need not
    // be written out by hand.
    const QByteArray lamp = Wire::encodeName({2, 0, u"灯"_s});
    const QByteArray fan = Wire::encodeName({5, 1, u"fan"_s});
    // Kind byte 02 reads as IO_PWM; 03 is the index.
    codec.ReceiveData(hex("e10203") + lamp);
    QCOMPARE(r.spy("OnName_One").takeFirst(),
             (QVariantList{Byte(0xE1), QVariant::fromValue(IO_PWM), Byte(3),
                           QVariant::fromValue(TIOName{2, 0, u"灯"_s})}));
    codec.ReceiveData(hex("e3") + lamp + fan + "xy"); // a trailing partial record is not read
    QCOMPARE(r.spy("OnName_All").takeFirst().at(1).value<TIONames>(),
             (TIONames{{2, 0, u"灯"_s}, {5, 1, u"fan"_s}}));
    // Kind byte 09 is not a known kind.
    codec.ReceiveData(hex("e509") + fan); // unknown kind byte reads as output
    const QVariantList typed = r.spy("OnName_Type").takeFirst();
    QCOMPARE(typed.at(1).value<TIOTYPE>(), IO_OUT);
    QCOMPARE(typed.at(2).value<TIONames>().size(), 1);
}

void TestCodec::system()
{
    TZEL_GPIOAPI codec;
    SignalRecorder r(&codec);
    // The five-byte F2 form has no sixth value, so the signal carries 0 in its place.
    codec.ReceiveData(hex("f204040201"));
    QCOMPARE(r.spy("OnSys_IO").takeFirst(),
             (QVariantList{Byte(0xF2), Byte(4), Byte(4), Byte(2), Byte(1), Byte(0)}));
    // The 16-byte name field is read with its edge blanks removed.
    codec.ReceiveData(hex("f5") + Wire::fixedField(" Kitchen ", 16));
    QCOMPARE(r.spy("OnSys_Name").takeFirst().at(1).toString(), u"Kitchen"_s);
    // From 7F 02 01 02 01 03, all seven flags are set, the type is DEV_GPRSRTU and the versions
    // read 1.2 and 1.3.
    codec.ReceiveData(hex("f07f0201020103"));
    TSysInfo info{true, true, true, true, true, true, true, DEV_GPRSRTU, u"1.2"_s, u"1.3"_s};
    QCOMPARE(r.spy("OnSys_Info").takeFirst().at(1).value<TSysInfo>(), info);
    codec.ReceiveData(hex("f912340000"));
    QCOMPARE(r.spy("OnSys_ID").takeFirst().at(1).value<TIDBuf>(), (TIDBuf{0x12, 0x34}));
    codec.ReceiveData(hex("ff72"));
    QCOMPARE(r.spy("OnData_Incompatible").takeFirst(), (QVariantList{Byte(0x72)}));
}

// Each row hands one finished chunk to ScanReplyFrames and lists the payloads it must find, in
// order. A payload of n bytes takes a frame of n + 6 bytes: head 2, length 2, flag 1, checksum 1.
void TestCodec::scan_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QList<QByteArray>>("payloads");
    const QByteArray on = hex("aa5500040082010188");
    const QByteArray off = hex("aa5500040081010086");
    QTest::newRow("one frame") << on << QList<QByteArray>{hex("820101")};
    QTest::newRow("bad checksum") << hex("aa5500040082010187") << QList<QByteArray>{};
    QTest::newRow("two frames in order") << on + off << QList<QByteArray>{hex("820101"), hex("810100")};
    // The junk ends in AA, which is followed by AA 55. The scan must start again one byte later
    // rather than lose the frame, and the lone 55 between the frames is skipped.
    QTest::newRow("junk before and between") << hex("0102aa") + on + hex("55") + off
                                             << QList<QByteArray>{hex("820101"), hex("810100")};
    QTest::newRow("cut at the end") << on + off.left(6) << QList<QByteArray>{hex("820101")};
    QTest::newRow("cut, alone") << on.left(8) << QList<QByteArray>{};
    QTest::newRow("ends right after the length") << hex("aa550004") << QList<QByteArray>{};
    // A length of 0 cannot even hold the flag byte, so AA 55 00 00 is passed over and the frame
    // after it is still found.
    QTest::newRow("zero length is no frame") << hex("aa55000000") + on << QList<QByteArray>{hex("820101")};
    // The outer frame's payload is the whole frame `on`. Scanning goes on after the outer frame,
    // so the inner frame is not reported a second time.
    QTest::newRow("nothing inside a frame is read again")
        << ReplyFramePack(on) + off << QList<QByteArray>{on, hex("810100")};
    // Length 0x0100 runs past the end of this finished chunk, so the head counts as junk and the
    // whole frame behind it is found. A TReplyStream waits for such a head instead.
    QTest::newRow("unfinished start before a whole frame is junk")
        << hex("aa550100") + on << QList<QByteArray>{hex("820101")};
    // The checksum FF is 00+04+77+82+01+01, so the flag byte 77 is summed but its value is never
    // checked.
    QTest::newRow("flag byte not examined") << hex("aa55000477820101ff") << QList<QByteArray>{hex("820101")};
}

void TestCodec::scan()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QList<QByteArray>, payloads);
    QCOMPARE(ScanReplyFrames(chunk), payloads);
}

// Whatever the segments, a stream gives the payloads of the whole stream.
void TestCodec::streamJoinsCutFrames_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("payloads");
    const QByteArray on = hex("aa5500040082010188");
    // Four 14-byte name records behind an E3 code.
    const QByteArray names = ReplyFramePack(hex("e3") + QByteArray(14 * 4, 'n'));
    QTest::newRow("two frames") << on + ReplyFramePack(hex("810100")) << QList<QByteArray>{hex("820101"), hex("810100")};
    QTest::newRow("junk around") << hex("0102aa") + on + hex("55aa") + names + hex("aa")
                                 << QList<QByteArray>{hex("820101"), hex("e3") + QByteArray(14 * 4, 'n')};
    // A length of 0xFFF0 never completes here. The frame behind it must still come out, from the
    // one-shot scan and, for the stream, through Finish.
    QTest::newRow("false start with a long length") << hex("aa55fff0") + on << QList<QByteArray>{hex("820101")};
    QTest::newRow("cut head at the end") << on + hex("aa55") << QList<QByteArray>{hex("820101")};
    QTest::newRow("frame in a frame") << ReplyFramePack(on) << QList<QByteArray>{on};
}

void TestCodec::streamJoinsCutFrames()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, payloads);
    QCOMPARE(ScanReplyFrames(stream), payloads);
    // Every cut point from 1 to size - 1 is tried. Whatever the cut, the stream must hold the same
    // tail that a one-shot ScanReplyStream leaves unscanned, and after Finish it must give the
    // same payloads.
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        TReplyStream rx;
        QList<QByteArray> got = rx.Feed(stream.first(cut));
        got += rx.Feed(stream.sliced(cut));
        QCOMPARE(rx.Pending(), stream.size() - ScanReplyStream(stream).TailStart);
        got += rx.Finish();
        QCOMPARE(got, payloads);
    }
    // One byte at a time, the finest split there is.
    TReplyStream bytewise;
    QList<QByteArray> got;
    for (char c : stream)
        got += bytewise.Feed(QByteArrayView(&c, 1));
    got += bytewise.Finish();
    QCOMPARE(got, payloads);
}

void TestCodec::streamKeepsOnlyWhatCanComplete()
{
    const QByteArray on = hex("aa5500040082010188");
    TReplyStream rx;
    // Junk that cannot start a frame is not kept.
    QVERIFY(rx.Feed(hex("00112233445566")).isEmpty());
    QCOMPARE(rx.Pending(), 0);
    // A cut frame is kept from its head on.
    QVERIFY(rx.Feed(hex("99") + on.first(5)).isEmpty());
    QCOMPARE(rx.Pending(), 5);
    QCOMPARE(rx.Feed(on.sliced(5)), QList<QByteArray>{hex("820101")});
    QCOMPARE(rx.Pending(), 0);
    // A head that asks for the largest frame is kept, bounded.
    QVERIFY(rx.Feed(hex("aa55ffff") + QByteArray(70000, 'x')).isEmpty());
    QVERIFY(rx.Pending() < MaxReplyFrame);
    QCOMPARE(rx.Pending(), 0); // it completed with a wrong checksum: dropped
    QVERIFY(rx.Feed(hex("aa55ffff") + QByteArray(1000, 'x')).isEmpty());
    // The 4 head bytes plus 1000 x bytes.
    QCOMPARE(rx.Pending(), 1004);
    // Frames behind an unfinished head wait for it: the stream reads as one.
    QVERIFY(rx.Feed(on).isEmpty());
    // All 9 bytes of `on` are held behind the unfinished head: 1004 + 9.
    QCOMPARE(rx.Pending(), 1013);
    // A disconnect drops it; the next link starts clean.
    rx.Clear();
    QCOMPARE(rx.Pending(), 0);
    // After Clear, the back part of a frame, 4 bytes without AA, yields nothing and is not kept.
    // The whole frame fed next therefore comes out exactly once.
    QCOMPARE(rx.Feed(on.sliced(5)), QList<QByteArray>{});
    QCOMPARE(rx.Feed(on), QList<QByteArray>{hex("820101")});
}

// A chunk of overlapping frames (AA 55 F8 5E repeated) costs one pass:
// every payload is a frame of its own, so they add up to less than the chunk.
void TestCodec::floodIsScannedOnce_data()
{
    QTest::addColumn<int>("pieces");
    QTest::newRow("one chunk") << 1;
    QTest::newRow("in 4 KB segments") << 32;
    QTest::newRow("in 3-byte segments") << 44032;
}

void TestCodec::floodIsScannedOnce()
{
    QFETCH(int, pieces);
    QByteArray flood;
    // 33 024 copies of AA 55 F8 5E make 132 096 bytes. Each head asks for 0xF85E = 63 582 bytes
    // after the length, a frame of 63 587 bytes whose payload is 63 581 bytes.
    for (int i = 0; i < 129 * 1024 / 4; ++i)
        flood.append(hex("aa55f85e"));
    TReplyStream rx;
    QList<QByteArray> payloads;
    // Ceiling division. 32 pieces give 4128-byte segments, and 44 032 pieces give segments of
    // exactly 3 bytes; std::min trims the last segment.
    const qsizetype step = (flood.size() + pieces - 1) / pieces;
    for (qsizetype at = 0; at < flood.size(); at += step) {
        payloads += rx.Feed(QByteArrayView(flood).sliced(at, std::min(step, flood.size() - at)));
        // The held tail must stay under MaxReplyFrame after every segment, not only at the end.
        QVERIFY(rx.Pending() < MaxReplyFrame);
    }
    qsizetype total = 0;
    for (const QByteArray &p : payloads)
        total += p.size() + 6;
    QVERIFY(total <= flood.size());
    QCOMPARE(payloads, ScanReplyFrames(flood));
    QCOMPARE(payloads.size(), 2);
    QCOMPARE(payloads.first().size(), 0xF85E - 1);
}

QTEST_APPLESS_MAIN(TestCodec)
#include "tst_codec.moc"
