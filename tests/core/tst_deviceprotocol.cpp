// Request payloads, framing, the frame scan and the reply decoder.
#include "DeviceRecords.h"
#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "Framing.h"
#include "SearchReply.h"
#include "Wire.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace Framing;

namespace {

// Turns the hex literals used by every table here into raw bytes; adjacent string literals such as
// "…0201" "06" are joined by the compiler before the call.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Watches every signal of a codec and tells which ones fired.
class SignalRecorder
{
public:
    // Creates one QSignalSpy for each signal, keyed by the signal's name, so a test can check
    // which signals fired and what they carried; the spies must exist before decode() runs,
    // because a QSignalSpy records only emissions made after it was created.
    explicit SignalRecorder(DeviceReplyDecoder *codec)
    {
        const QMetaObject *mo = codec->metaObject();
        // Starting at methodOffset() covers only the methods declared by the codec's own class, so
        // QObject's signals such as destroyed are not watched.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() == QMetaMethod::Signal)
                spies.emplace_back(m.name(), std::make_unique<QSignalSpy>(codec, m));
        }
    }

    // Gives one name per recorded emission, grouped by signal in declaration order rather than
    // emission order; a signal that fired twice appears twice, which lets replyCodes catch a
    // double emission.
    QStringList fired() const
    {
        QStringList names;
        for (const auto &[name, spy] : spies) {
            for (qsizetype i = 0; i < spy->count(); ++i)
                names << QString::fromLatin1(name);
        }
        return names;
    }

    // Returns the spy for the signal with exactly that name, so a test can take its argument
    // lists; an unknown name stops the run through qFatal rather than returning a reference to
    // nothing.
    QSignalSpy &spy(const char *name)
    {
        for (auto &[n, s] : spies) {
            if (n == name)
                return *s;
        }
        qFatal("no signal %s", name);
    }

private:
    // Pairs of signal name and spy; unique_ptr keeps each QSignalSpy at a fixed address while the
    // vector grows.
    std::vector<std::pair<QByteArray, std::unique_ptr<QSignalSpy>>> spies;
};

} // namespace

// Each slot covers one layer: request builders, framing, router datagrams, the reply decoder's
// signals, the one-chunk scan and the incremental ReplyStream.
class tst_DeviceProtocol : public QObject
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

// Each row pairs a DeviceRequest builder with the exact payload bytes it must produce before
// framing: the command code first, then the arguments, with multi-byte numbers high byte first.
// For example, setPwmFrequency(2, 1000) ends in 03e8 and setPwmDuty(2, 80) in 50.
void tst_DeviceProtocol::requests_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("expected");
    // A default TimedTask with only the repeat set to daily, used by the add-task row below.
    TimedTask daily;
    daily.repeat = TaskRepeat::Daily;
    QTest::newRow("Out_Set_OFF") << DeviceRequest::outputOff(3) << hex("0103");
    QTest::newRow("Out_Set_ON") << DeviceRequest::outputOn(1) << hex("0201");
    QTest::newRow("Out_Set_NOT") << DeviceRequest::outputToggle(2) << hex("0302");
    QTest::newRow("Out_Set_OFF_All") << DeviceRequest::allOutputsOff() << hex("04");
    QTest::newRow("Out_Set_ON_All") << DeviceRequest::allOutputsOn() << hex("05");
    QTest::newRow("Out_Get_All") << DeviceRequest::readOutputs() << hex("0a");
    QTest::newRow("In_Get_All") << DeviceRequest::readInputs() << hex("14");
    QTest::newRow("PWM_Duty_Set_One") << DeviceRequest::setPwmDuty(2, 80) << hex("220250");
    QTest::newRow("PWM_Get_All") << DeviceRequest::readPwm() << hex("24");
    QTest::newRow("Red_Create") << DeviceRequest::addInfraredSlot() << hex("28");
    QTest::newRow("Red_Study") << DeviceRequest::learnInfrared(4, 2) << hex("290402");
    QTest::newRow("Red_Send") << DeviceRequest::sendInfrared(4) << hex("2a04");
    QTest::newRow("Red_Remove") << DeviceRequest::removeInfraredSlot(4) << hex("2b04");
    QTest::newRow("PWM_HZ_Set_One") << DeviceRequest::setPwmFrequency(2, 1000) << hex("320203e8");
    QTest::newRow("REG_Get_All") << DeviceRequest::readRegisters() << hex("40");
    QTest::newRow("Task_Get_List") << DeviceRequest::readTasks(3) << hex("5003");
    // Bytes 2 to 5 of the addTask payload are cut out before the comparison, so this row checks
    // the code, the bytes around that span and the empty command, but not those four bytes.
    QTest::newRow("Task_Set_Add disabled daily, empty CMD")
        << DeviceRequest::addTask(daily).mid(0, 2) + DeviceRequest::addTask(daily).mid(6)
        << hex("51030000000000");
    QTest::newRow("Task_Set_State del") << DeviceRequest::setTaskState(3, TaskState::Deleted) << hex("520303");
    QTest::newRow("Task_Set_State on") << DeviceRequest::setTaskState(1, TaskState::On) << hex("520101");
    // The clock goes out as seconds in four bytes: one day and one second after 1970-01-01 is
    // 86401, which is 00015181.
    QTest::newRow("Task_Set_Time")
        << DeviceRequest::setClock(QDateTime(QDate(1970, 1, 2), QTime(0, 0, 1))) << hex("5400015181");
    // The two-byte name sits in a fixed-size record, and the rest of that record is filled with
    // ten zero bytes.
    QTest::newRow("Name_Set_One NIL kind is 0")
        << DeviceRequest::setChannelName(ChannelNone, 1, {3, 0, u"ab"_s}) << hex("60000103006162") + QByteArray(10, '\0');
    QTest::newRow("Name_Set_One infrared")
        << DeviceRequest::setChannelName(ChannelInfrared, 2, {3, 5, u"tv"_s}).left(7) << hex("60040203057476");
    QTest::newRow("Name_Get_All") << DeviceRequest::readChannelNames() << hex("63");
    QTest::newRow("Sys_Set_IO") << DeviceRequest::setIOCounts(4, 4, 2, 1) << hex("7204040201");
    // Each password takes a six-byte field: the three-character old one is padded with zeros and
    // the seven-character new one is cut to its first six characters.
    QTest::newRow("Sys_Set_Password short old")
        << DeviceRequest::setPassword(u"abc"_s, u"1234567"_s) << hex("73616263000000313233343536");
    QTest::newRow("Sys_Set_Name empty") << DeviceRequest::setDeviceName(QString()) << hex("74") + QByteArray(16, '\0');
    // Spaces at both ends are trimmed before the name is cut to 16 bytes; an empty name becomes 16
    // zero bytes, as the row above shows.
    QTest::newRow("Sys_Set_Name cut to 16")
        << DeviceRequest::setDeviceName(u" 0123456789abcdefXYZ "_s) << hex("74") + "0123456789abcdef";
    QTest::newRow("Sys_Set_Save") << DeviceRequest::saveSettings() << hex("7a");
    QTest::newRow("Sys_Get_IO") << DeviceRequest::readIOCounts() << hex("7e");
}

void tst_DeviceProtocol::requests()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, expected);
    // Comparing spaced hex strings rather than the raw arrays makes a failure message show
    // readable bytes.
    QCOMPARE(payload.toHex(' '), expected.toHex(' '));
}

// Request frames start with 55 aa and replies with aa 55. In each expected frame the two-byte
// length counts the payload plus one flag byte, and the last byte is the byteSum of length, flag
// and payload: 00+03+00+02+01 gives 06.
void tst_DeviceProtocol::framePack()
{
    QCOMPARE(packRequest(DeviceRequest::outputOn(1)), hex("55aa0003000201" "06"));
    QCOMPARE(packRequest(DeviceRequest::readOutputs()), hex("55aa0002000a0c"));
    // A reply frame follows the same length and sum rule: 00+04+00+82+01+01 gives 88.
    QCOMPARE(packReply(hex("820101")), hex("aa5500040082010188"));
    // byteSum keeps only the low eight bits: ff + 02 is 0x101, which leaves 01.
    QCOMPARE(byteSum(hex("ff02")), quint8(0x01));
}

// Router datagrams have a single ff head, a two-byte length that counts only the payload, the
// payload itself and a sum byte. routerPayload returns nothing unless the length matches the bytes
// present exactly and the sum agrees.
void tst_DeviceProtocol::routerFrames_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<std::optional<QByteArray>>("payload");
    QTest::newRow("list request") << packRouter(hex("01")) << std::optional(hex("01"));
    // 00+03+82+01+01 sums to 87, so this datagram is accepted, while the same bytes ending in 86
    // are not.
    QTest::newRow("join result") << hex("ff0003820101" "87") << std::optional(hex("820101"));
    QTest::newRow("bad checksum") << hex("ff0003820101" "86") << std::optional<QByteArray>();
    QTest::newRow("length field too long") << hex("ff000482010187") << std::optional<QByteArray>();
    // The length and the sum both agree here, but one more byte follows the sum, so the whole
    // datagram is rejected.
    QTest::newRow("trailing byte") << hex("ff0001010200") << std::optional<QByteArray>();
    QTest::newRow("head") << hex("fe00010102") << std::optional<QByteArray>();
    QTest::newRow("too short") << hex("ff0000") << std::optional<QByteArray>();
}

void tst_DeviceProtocol::routerFrames()
{
    QFETCH(QByteArray, datagram);
    QFETCH(std::optional<QByteArray>, payload);
    QCOMPARE(routerPayload(datagram), payload);
}

// Each row gives a reply payload, whether decode() should claim it, and the one signal it should
// emit, where empty means none. Several rows claim a known code yet emit nothing because the
// payload length does not fit that code, such as 83 followed by a single byte.
void tst_DeviceProtocol::replyCodes_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("recognised");
    QTest::addColumn<QString>("event");
    auto row = [](const char *name, const char *payload, bool recognised, const char *event) {
        QTest::newRow(name) << hex(payload) << recognised << QString::fromLatin1(event);
    };
    row("empty", "", false, "");
    row("bit 7 clear", "0201", false, "");
    row("unknown code", "8b01", false, "");
    row("81 len 3", "810100", true, "outputChanged");
    row("83 len 2 fails rule", "8301", true, "");
    row("85 len 2", "8501", true, "allOutputsChanged");
    row("85 len 3 fails rule", "850100", true, "");
    row("8a bits", "8aff", true, "outputStatesReceived");
    row("86 no element", "86", false, "");
    row("94 inputs", "9405", true, "inputStatesReceived");
    row("94 no element", "94", false, "");
    row("a0 duties", "a01020", true, "pwmDutiesReceived");
    row("a3 one duty", "a30150", true, "pwmDutyChanged");
    row("a2 short", "a201", true, "");
    row("a4 pwm", "a45003e8", true, "pwmSettingsReceived");
    row("a5 no element", "a55003", false, "");
    row("a8 create", "a803", true, "infraredSlotAdded");
    row("a8 short", "a8", true, "");
    row("a9 study", "a90301", true, "infraredLearnReported");
    row("aa send", "aa0301", true, "infraredSent");
    row("ab remove", "ab0301", true, "infraredSlotRemoved");
    row("ab short", "ab03", true, "");
    row("ac clear", "ac01", true, "infraredCleared");
    row("b0 hz", "b003e8", true, "pwmFrequenciesReceived");
    row("b1 no element", "b103", false, "");
    row("b2 hz one", "b20103e8", true, "pwmFrequencyChanged");
    row("b3 short", "b30103", true, "");
    row("c0 regs", "c000fd", true, "registerValuesReceived");
    row("c0 no element", "c000", false, "");
    row("c1 one", "c10100fd", true, "registerValueReceived");
    row("c1 short", "c101", true, "");
    row("c3 part", "c3020100fd", true, "registerRangeReceived");
    row("c3 no element", "c30201", false, "");
    row("d0 empty list", "d000", true, "taskListReceived");
    row("d0 short", "d0", true, "");
    row("d1 add", "d10580000000000201000000", true, "taskAdded");
    row("d1 wrong length", "d105800000000002010000", true, "");
    row("d2 state", "d20102", true, "taskStateChanged");
    row("d2 state byte 7", "d20107", true, "");
    row("d3 time", "d300015181", true, "clockReceived");
    row("d4 set time", "d40100015181", true, "clockSet");
    row("d4 wrong length", "d401000151", true, "");
    row("e0 name one", "e000010300616200000000000000000000", true, "channelNameChanged");
    row("e1 wrong length", "e100010300616200", true, "");
    row("e2 names", "e2030061620000000000000000000000", true, "channelNamesReceived");
    row("e3 no element", "e303006162000000000000000000", false, "");
    row("e4 names of kind", "e404030061620000000000000000000000", true, "channelNamesOfKindReceived");
    row("e5 no element", "e50403006162000000000000000000", false, "");
    row("f0 info", "f07f0101020103", true, "deviceInfoReceived");
    row("f0 short", "f07f01", true, "");
    row("f2 io 5", "f204040201", true, "ioCountsReceived");
    row("fe io 6", "fe0404020102", true, "ioCountsReceived");
    row("f2 io 4", "f2040402", true, "");
    row("f3 password", "f301", true, "passwordChanged");
    row("f4 name", "f4616263000000000000000000000000" "00", true, "deviceNameChanged");
    row("f5 name short", "f56162", true, "");
    row("f6 port", "f6", true, "portChanged");
    row("f8 pwm2io", "f8", true, "pwmSwitchedToIO");
    row("f9 id", "f912340000", true, "deviceIdReceived");
    row("fa save", "fa", true, "settingsSaved");
    row("fa too long", "fa00", true, "");
    row("ff incompatible", "ff72", true, "incompatibleReply");
    row("ff short", "ff", true, "");
    row("fb unknown", "fb", false, "");
}

void tst_DeviceProtocol::replyCodes()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, recognised);
    QFETCH(QString, event);
    DeviceReplyDecoder codec;
    SignalRecorder recorder(&codec);
    // decode() reports recognition separately from emission, so a false return and a true return
    // with no signal are different outcomes.
    QCOMPARE(codec.decode(payload), recognised);
    // fired() has one entry per emission across all signals, so this also proves that no other
    // signal fired and that the expected one fired only once.
    QCOMPARE(recorder.fired(), event.isEmpty() ? QStringList() : QStringList{event});
    // The gateway takes these three without the signals: the same rules.
    QCOMPARE(DeviceReplyDecoder::inputStates(payload).has_value(), event == u"inputStatesReceived"_s);
    QCOMPARE(DeviceReplyDecoder::pwmSettings(payload).has_value(), event == u"pwmSettingsReceived"_s);
    QCOMPARE(DeviceReplyDecoder::registerValues(payload).has_value(), event == u"registerValuesReceived"_s);
}

// Output replies pass the code byte as the first signal argument. Input and output states arrive
// as a BitList, lowest bit first: 05 is binary 00000101, so bits 0 and 2 are set among the eight.
void tst_DeviceProtocol::outputs()
{
    DeviceReplyDecoder codec;
    SignalRecorder r(&codec);
    codec.decode(hex("820301"));
    QCOMPARE(r.spy("outputChanged").takeFirst(), (QVariantList{quint8(0x82), quint8(3), true}));
    codec.decode(hex("8400"));
    QCOMPARE(r.spy("allOutputsChanged").takeFirst(), (QVariantList{quint8(0x84), false}));
    codec.decode(hex("9405"));
    QCOMPARE(r.spy("inputStatesReceived").takeFirst().at(1).value<BitList>(),
             (BitList{true, false, true, false, false, false, false, false}));
    codec.decode(hex("8a0102"));
    // The two state bytes 01 and 02 each have one bit set, which gives two true entries.
    QCOMPARE(r.spy("outputStatesReceived").takeFirst().at(1).value<BitList>().count(true), 2);
}

void tst_DeviceProtocol::pwmAndInfrared()
{
    DeviceReplyDecoder codec;
    SignalRecorder r(&codec);
    codec.decode(hex("a0102030"));
    QCOMPARE(r.spy("pwmDutiesReceived").takeFirst(), (QVariantList{quint8(0xA0), hex("102030"), quint8(3)}));
    codec.decode(hex("a45003e8" "0a02ca" "ff")); // a trailing partial entry is not read
    // Each PWM setting is three bytes, a duty and then a big-endian frequency: 03e8 is 1000 and
    // 02ca is 714. The lone ff after them is not a whole entry.
    QCOMPARE(r.spy("pwmSettingsReceived").takeFirst().at(1).value<PwmSettings>(), (PwmSettings{{0x50, 1000}, {0x0A, 714}}));
    codec.decode(hex("b103e8ffff"));
    // Frequencies are two bytes each, and ffff reads as 65535 with no sign.
    QCOMPARE(r.spy("pwmFrequenciesReceived").takeFirst().at(1).value<PwmFrequencies>(), (PwmFrequencies{1000, 65535}));
    codec.decode(hex("b302ffff"));
    QCOMPARE(r.spy("pwmFrequencyChanged").takeFirst(), (QVariantList{quint8(0xB3), quint8(2), quint16(65535)}));
    codec.decode(hex("a8ff"));
    QCOMPARE(r.spy("infraredSlotAdded").takeFirst(), (QVariantList{quint8(0xA8), quint8(0xFF)}));
    codec.decode(hex("a90201"));
    QCOMPARE(r.spy("infraredLearnReported").takeFirst(), (QVariantList{quint8(0xA9), quint8(2), quint8(1)}));
}

void tst_DeviceProtocol::registers()
{
    DeviceReplyDecoder codec;
    SignalRecorder r(&codec);
    codec.decode(hex("c000fd8001800000"));
    // Register values are two bytes counting tenths: 00fd is 253, which gives 25.3. A set top bit
    // makes the value negative, so 8001 is -0.1, yet 8000 alone reads as 3276.8, that is 32768
    // tenths.
    QCOMPARE(r.spy("registerValuesReceived").takeFirst().at(1).value<RegisterValues>(), (RegisterValues{25.3f, -0.1f, 3276.8f}));
    codec.decode(hex("c10280fd"));
    QCOMPARE(r.spy("registerValueReceived").takeFirst(), (QVariantList{quint8(0xC1), quint8(2), -25.3f}));
    // A range reply names its first register (3) and its count (2) before the values; 000a is ten
    // tenths, so 1.0.
    codec.decode(hex("c3030200fd000a"));
    QCOMPARE(r.spy("registerRangeReceived").takeFirst(), (QVariantList{quint8(0xC3), quint8(3), quint8(2),
                                                            QVariant::fromValue(RegisterValues{25.3f, 1.0f})}));
}

void tst_DeviceProtocol::tasks()
{
    DeviceReplyDecoder codec;
    SignalRecorder r(&codec);
    // Each task record is eleven bytes: the id, a flag byte, four bytes of start time (00015181 is
    // 86401 seconds), four command bytes and a weekday byte, where 7f marks all seven days.
    const QByteArray first = hex("01" "83" "00015181" "02030000" "7f");
    const QByteArray second = hex("02" "0f" "00000000" "01030000" "00"); // bad loop nibble
    // The d0 reply gives a count of 2 followed by the records; the task list is the third signal
    // argument.
    codec.decode(hex("d002") + first + second);
    const TimedTasks tasks = r.spy("taskListReceived").takeFirst().at(2).value<TimedTasks>();
    QCOMPARE(tasks.size(), 2);
    QCOMPARE(tasks[0].id, quint8(1));
    QVERIFY(tasks[0].enabled);
    QCOMPARE(tasks[0].startTime, QDateTime(QDate(1970, 1, 2), QTime(0, 0, 1)));
    QCOMPARE(tasks[0].weekDays, (WeekDays{true, true, true, true, true, true, true}));
    QCOMPARE(tasks[1].repeat, TaskRepeat::Daily); // kept from the record before

    // A count that does not match the records gives the count and no list.
    codec.decode(hex("d002") + first + second.left(10));
    // second.left(10) leaves 21 record bytes where two records need 22, so the list comes back
    // empty while the count is still reported.
    const QVariantList mismatched = r.spy("taskListReceived").takeFirst();
    QCOMPARE(mismatched.at(1).value<quint8>(), quint8(2));
    QVERIFY(mismatched.at(2).value<TimedTasks>().isEmpty());

    // A d1 reply carries one record in the same layout, read into a single TimedTask.
    codec.decode(hex("d1") + first);
    const QVariantList added = r.spy("taskAdded").takeFirst();
    QCOMPARE(added.at(1).value<quint8>(), quint8(1));
    QCOMPARE(added.at(2).value<TimedTask>().command, hex("02030000"));

    codec.decode(hex("d20303"));
    QCOMPARE(r.spy("taskStateChanged").takeFirst(), (QVariantList{quint8(0xD2), quint8(3),
                                                               QVariant::fromValue(TaskState::Deleted)}));
    // The byte after d4 is a success flag, here 00. ffffffff is 4294967295 seconds after
    // 1970-01-01, which falls on 2106-02-07, so the time field is read as unsigned.
    codec.decode(hex("d400ffffffff"));
    const QVariantList setTime = r.spy("clockSet").takeFirst();
    QCOMPARE(setTime.at(1).toBool(), false);
    QCOMPARE(setTime.at(2).toDateTime().date(), QDate(2106, 2, 7));
}

void tst_DeviceProtocol::names()
{
    DeviceReplyDecoder codec;
    SignalRecorder r(&codec);
    // The records are built with Wire::encodeChannelName so the test follows its layout; the
    // non-Latin name checks that the text survives the round trip.
    const QByteArray lamp = Wire::encodeChannelName({2, 0, u"灯"_s});
    const QByteArray fan = Wire::encodeChannelName({5, 1, u"fan"_s});
    // In e1 the byte 02 maps to ChannelPwm and 03 is the channel index; both come before the
    // decoded name.
    codec.decode(hex("e10203") + lamp);
    QCOMPARE(r.spy("channelNameChanged").takeFirst(),
             (QVariantList{quint8(0xE1), QVariant::fromValue(ChannelPwm), quint8(3),
                           QVariant::fromValue(ChannelName{2, 0, u"灯"_s})}));
    codec.decode(hex("e3") + lamp + fan + "xy"); // a trailing partial record is not read
    QCOMPARE(r.spy("channelNamesReceived").takeFirst().at(1).value<ChannelNames>(),
             (ChannelNames{{2, 0, u"灯"_s}, {5, 1, u"fan"_s}}));
    codec.decode(hex("e509") + fan); // unknown kind byte reads as output
    const QVariantList typed = r.spy("channelNamesOfKindReceived").takeFirst();
    QCOMPARE(typed.at(1).value<ChannelKind>(), ChannelOutput);
    QCOMPARE(typed.at(2).value<ChannelNames>().size(), 1);
}

void tst_DeviceProtocol::system()
{
    DeviceReplyDecoder codec;
    SignalRecorder r(&codec);
    codec.decode(hex("f204040201"));
    // An f2 reply with only four counts after the code gives 0 as the last argument; the fe row in
    // replyCodes shows a fifth count being read when it is present.
    QCOMPARE(r.spy("ioCountsReceived").takeFirst(),
             (QVariantList{quint8(0xF2), quint8(4), quint8(4), quint8(2), quint8(1), quint8(0)}));
    // The name arrives in a 16-byte field built by Wire::fixedField, and the spaces around Kitchen
    // are trimmed on decoding.
    codec.decode(hex("f5") + Wire::fixedField(" Kitchen ", 16));
    QCOMPARE(r.spy("deviceNameChanged").takeFirst().at(1).toString(), u"Kitchen"_s);
    codec.decode(hex("f07f0201020103"));
    // All seven flags are true for the 7f byte, the model comes from the byte 02, and the versions
    // 1.2 and 1.3 come from the byte pairs that follow.
    DeviceInfo info{true, true, true, true, true, true, true, DeviceModel::GprsRtu, u"1.2"_s, u"1.3"_s};
    QCOMPARE(r.spy("deviceInfoReceived").takeFirst().at(1).value<DeviceInfo>(), info);
    codec.decode(hex("f912340000"));
    QCOMPARE(r.spy("deviceIdReceived").takeFirst().at(1).value<DeviceIdBytes>(), (DeviceIdBytes{0x12, 0x34}));
    // Only the byte after ff is passed on, as the single argument.
    codec.decode(hex("ff72"));
    QCOMPARE(r.spy("incompatibleReply").takeFirst(), (QVariantList{quint8(0x72)}));
}

// Each row runs replyPayloads over a single chunk. It skips bytes up to an aa 55 head, needs the
// whole frame and a matching sum, and returns payloads in stream order. A head whose frame cannot
// complete, or a zero length that leaves no room for the flag, is passed over so that a later
// whole frame is still found.
void tst_DeviceProtocol::scan_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QList<QByteArray>>("payloads");
    const QByteArray on = hex("aa5500040082010188");
    const QByteArray off = hex("aa5500040081010086");
    QTest::newRow("one frame") << on << QList<QByteArray>{hex("820101")};
    QTest::newRow("bad checksum") << hex("aa5500040082010187") << QList<QByteArray>{};
    QTest::newRow("two frames in order") << on + off << QList<QByteArray>{hex("820101"), hex("810100")};
    QTest::newRow("junk before and between") << hex("0102aa") + on + hex("55") + off
                                             << QList<QByteArray>{hex("820101"), hex("810100")};
    QTest::newRow("cut at the end") << on + off.left(6) << QList<QByteArray>{hex("820101")};
    QTest::newRow("cut, alone") << on.left(8) << QList<QByteArray>{};
    QTest::newRow("ends right after the length") << hex("aa550004") << QList<QByteArray>{};
    QTest::newRow("zero length is no frame") << hex("aa55000000") + on << QList<QByteArray>{hex("820101")};
    // packReply(on) wraps a whole frame as a payload: the outer frame is returned once, and the
    // bytes inside it are not scanned again for the inner frame.
    QTest::newRow("nothing inside a frame is read again")
        << packReply(on) + off << QList<QByteArray>{on, hex("810100")};
    QTest::newRow("unfinished start before a whole frame is junk")
        << hex("aa550100") + on << QList<QByteArray>{hex("820101")};
    // The byte after the length is 77 rather than 00, yet the frame is accepted because
    // 04+77+82+01+01 gives ff; the sum is the only check on that byte.
    QTest::newRow("flag byte not examined") << hex("aa55000477820101ff") << QList<QByteArray>{hex("820101")};
}

void tst_DeviceProtocol::scan()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QList<QByteArray>, payloads);
    QCOMPARE(replyPayloads(chunk), payloads);
}

// Whatever the segments, a stream gives the payloads of the whole stream.
void tst_DeviceProtocol::streamJoinsCutFrames_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("payloads");
    const QByteArray on = hex("aa5500040082010188");
    // A 56-byte e3 payload makes a longer frame, so that many split points fall inside it.
    const QByteArray names = packReply(hex("e3") + QByteArray(14 * 4, 'n'));
    QTest::newRow("two frames") << on + packReply(hex("810100")) << QList<QByteArray>{hex("820101"), hex("810100")};
    QTest::newRow("junk around") << hex("0102aa") + on + hex("55aa") + names + hex("aa")
                                 << QList<QByteArray>{hex("820101"), hex("e3") + QByteArray(14 * 4, 'n')};
    // aa55fff0 claims a frame far longer than the stream, yet the real frame after it must still
    // be returned once finish() has run.
    QTest::newRow("false start with a long length") << hex("aa55fff0") + on << QList<QByteArray>{hex("820101")};
    QTest::newRow("cut head at the end") << on + hex("aa55") << QList<QByteArray>{hex("820101")};
    QTest::newRow("frame in a frame") << packReply(on) << QList<QByteArray>{on};
}

void tst_DeviceProtocol::streamJoinsCutFrames()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, payloads);
    QCOMPARE(replyPayloads(stream), payloads);
    // Every split point from 1 to size-1 feeds the stream in two pieces; the payloads from both
    // feeds plus finish() must equal a single pass over the whole stream.
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        ReplyStream rx;
        QList<QByteArray> got = rx.feed(stream.first(cut));
        got += rx.feed(stream.sliced(cut));
        // Between feeds the stream holds exactly the bytes from scanReplies' tailStart onward, the
        // part a single pass could not yet settle.
        QCOMPARE(rx.pendingSize(), stream.size() - scanReplies(stream).tailStart);
        got += rx.finish();
        QCOMPARE(got, payloads);
    }
    // Feeding one byte at a time is the most extreme split, and it must give the same list.
    ReplyStream bytewise;
    QList<QByteArray> got;
    for (char c : stream)
        got += bytewise.feed(QByteArrayView(&c, 1));
    got += bytewise.finish();
    QCOMPARE(got, payloads);
}

void tst_DeviceProtocol::streamKeepsOnlyWhatCanComplete()
{
    const QByteArray on = hex("aa5500040082010188");
    ReplyStream rx;
    // Junk that cannot start a frame is not kept.
    QVERIFY(rx.feed(hex("00112233445566")).isEmpty());
    QCOMPARE(rx.pendingSize(), 0);
    // A cut frame is kept from its head on.
    QVERIFY(rx.feed(hex("99") + on.first(5)).isEmpty());
    // The 99 before the head is dropped, and the five bytes aa 55 00 04 00 are kept.
    QCOMPARE(rx.pendingSize(), 5);
    QCOMPARE(rx.feed(on.sliced(5)), QList<QByteArray>{hex("820101")});
    QCOMPARE(rx.pendingSize(), 0);
    // A head that asks for the largest frame is kept, bounded.
    QVERIFY(rx.feed(hex("aa55ffff") + QByteArray(70000, 'x')).isEmpty());
    // ffff asks for 65535 bytes of flag and payload, so the frame ends after 65540 bytes, inside
    // the 70004 fed; its sum fails, and the x bytes left over contain no head.
    QVERIFY(rx.pendingSize() < MaxReplySize);
    QCOMPARE(rx.pendingSize(), 0); // it completed with a wrong checksum: dropped
    QVERIFY(rx.feed(hex("aa55ffff") + QByteArray(1000, 'x')).isEmpty());
    // This time the claimed frame cannot finish within 1004 bytes, so the four head bytes and the
    // 1000 after them are all kept.
    QCOMPARE(rx.pendingSize(), 1004);
    // Frames behind an unfinished head wait for it: the stream reads as one.
    QVERIFY(rx.feed(on).isEmpty());
    // The nine bytes of on are added to the pending 1004 instead of being returned.
    QCOMPARE(rx.pendingSize(), 1013);
    // A disconnect drops it; the next link starts clean.
    rx.clear();
    QCOMPARE(rx.pendingSize(), 0);
    // After clear() the tail of a frame has no head before it, so it yields nothing and is not
    // kept.
    QCOMPARE(rx.feed(on.sliced(5)), QList<QByteArray>{});
    QCOMPARE(rx.feed(on), QList<QByteArray>{hex("820101")});
}

// A chunk of overlapping frames (AA 55 F8 5E repeated) costs one pass:
// every payload is a frame of its own, so they add up to less than the chunk.
void tst_DeviceProtocol::floodIsScannedOnce_data()
{
    QTest::addColumn<int>("pieces");
    QTest::newRow("one chunk") << 1;
    QTest::newRow("in 4 KB segments") << 32;
    QTest::newRow("in 3-byte segments") << 44032;
}

void tst_DeviceProtocol::floodIsScannedOnce()
{
    QFETCH(int, pieces);
    QByteArray flood;
    // The flood is 129 KiB of aa 55 f8 5e. Each copy is a head claiming 0xF85E bytes of flag and
    // payload, which makes a frame of 63587 bytes.
    for (int i = 0; i < 129 * 1024 / 4; ++i)
        flood.append(hex("aa55f85e"));
    ReplyStream rx;
    QList<QByteArray> payloads;
    // The step is the chunk size rounded up: 132096 bytes in 44032 pieces gives 3, and in 32
    // pieces gives 4128. std::min clamps the last slice to the bytes that remain.
    const qsizetype step = (flood.size() + pieces - 1) / pieces;
    for (qsizetype at = 0; at < flood.size(); at += step) {
        payloads += rx.feed(QByteArrayView(flood).sliced(at, std::min(step, flood.size() - at)));
        // After every feed the kept bytes stay below MaxReplySize, however the flood is split.
        QVERIFY(rx.pendingSize() < MaxReplySize);
    }
    qsizetype total = 0;
    for (const QByteArray &p : payloads)
        total += p.size() + 6;
    QVERIFY(total <= flood.size());
    QCOMPARE(payloads, replyPayloads(flood));
    QCOMPARE(payloads.size(), 2);
    // The payload leaves out the flag byte that the length counts, so it is 0xF85E - 1 bytes long.
    QCOMPARE(payloads.first().size(), 0xF85E - 1);
}

QTEST_APPLESS_MAIN(tst_DeviceProtocol)
#include "tst_deviceprotocol.moc"
