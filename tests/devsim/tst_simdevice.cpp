// The simulated device's protocol logic, without sockets: every request and
// the reply it gets from the device's state, the state the requests leave
// behind, the asynchronous reports, the search and router-join answers, and
// the stream framing the device reads requests with.

#include "DeviceRecords.h"
#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "Framing.h"
#include "MacAddress.h"
#include "SearchReply.h"
#include "SimDevice.h"
#include "SimFraming.h"
#include "Wire.h"

#include <QSignalSpy>
#include <QTest>

using Payloads = QList<QByteArray>;

namespace {

// Shorthand for writing expected request and reply bytes as hex text.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Runs one request and returns its single reply. Any other number of replies returns a marker text
// instead, so the comparison fails and shows a readable difference.
QByteArray onlyReply(SimDevice &device, const QByteArray &request)
{
    const Payloads replies = device.handleRequest(request);
    return replies.size() == 1 ? replies.first() : QByteArray("wrong reply count");
}

// Builds a task that is enabled, repeats by the given rule, has a fixed start time and runs the
// given command. The first and last of its seven weekday flags are off. Callers change fields on
// the result to build variants.
TimedTask taskFor(QByteArray cmd, TaskRepeat loop = TaskRepeat::Daily)
{
    TimedTask task;
    task.enabled = true;
    task.repeat = loop;
    task.startTime = QDateTime(QDate(2026, 3, 14), QTime(7, 30));
    task.command = cmd;
    task.weekDays = {false, true, true, true, true, true, false};
    return task;
}

} // namespace

class tst_SimDevice : public QObject
{
    Q_OBJECT

private slots:
    void requestReplies_data();
    void requestReplies();
    void tasksGetIdsUntilFullAndFreeThemOnDelete();
    void taskListDecodesAsStored();
    void taskStateChanges();
    void tasksRunOnTheDeviceClock_data();
    void tasksRunOnTheDeviceClock();
    void namesRoundTripInPanelOrder();
    void ioSplitResizesEveryKind();
    void infraredStudyReportsSuccessLater();
    void infraredStudyFailsWhenSlotsRenumber();
    void passwordChange();
    void deviceNameKeptAsSentBytes();
    void inputsReportChanges();
    void searchReplyDescribesDevice();
    void routerJoin_data();
    void routerJoin();
    void routerListAndSilenceWithoutCapability();
    void requestFramesFromStream_data();
    void requestFramesFromStream();
    void nthDeviceCountsUp();
};

void tst_SimDevice::requestReplies_data()
{
    QTest::addColumn<Payloads>("before");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    // A reply starts with the request code with its top bit set, followed by the channel and its
    // new state: outputOn(2) gives 82 02 01.
    QTest::newRow("output on") << Payloads{} << DeviceRequest::outputOn(2) << hex("820201");
    QTest::newRow("output off") << Payloads{DeviceRequest::outputOn(1)} << DeviceRequest::outputOff(1) << hex("810100");
    QTest::newRow("toggle once") << Payloads{} << DeviceRequest::outputToggle(3) << hex("830301");
    // The second toggle turns the output off again, so toggling keeps its state from one request
    // to the next.
    QTest::newRow("toggle twice") << Payloads{DeviceRequest::outputToggle(3)} << DeviceRequest::outputToggle(3) << hex("830300");
    // Outputs are numbered from 1 and the default device has four of them. So both 0 and 5 get the
    // error reply, FF followed by the request code.
    QTest::newRow("output 0") << Payloads{} << DeviceRequest::outputOn(0) << hex("FF02");
    QTest::newRow("output past the last") << Payloads{} << DeviceRequest::outputOn(5) << hex("FF02");
    QTest::newRow("all on") << Payloads{} << DeviceRequest::allOutputsOn() << hex("8501");
    QTest::newRow("all off") << Payloads{DeviceRequest::allOutputsOn()} << DeviceRequest::allOutputsOff() << hex("8400");
    // The bit list puts output n in bit n-1, so outputs 1 and 3 give 0b101, which is 05. After all
    // on, the four outputs give 0F.
    QTest::newRow("bit list") << Payloads{DeviceRequest::outputOn(1), DeviceRequest::outputOn(3)} << DeviceRequest::readOutputs() << hex("8A05");
    QTest::newRow("bit list after all on") << Payloads{DeviceRequest::allOutputsOn()} << DeviceRequest::readOutputs() << hex("8A0F");
    QTest::newRow("inputs") << Payloads{} << DeviceRequest::readInputs() << hex("9400");
    QTest::newRow("duty") << Payloads{} << DeviceRequest::setPwmDuty(2, 55) << hex("A20237");
    // The default device has two PWM channels, so channel 3 is refused.
    QTest::newRow("duty, no such channel") << Payloads{} << DeviceRequest::setPwmDuty(3, 55) << hex("FF22");
    // The frequency is sent as two bytes, high byte first: 715 is 02 CB.
    QTest::newRow("frequency") << Payloads{} << DeviceRequest::setPwmFrequency(1, 715) << hex("B20102CB");
    // The read lists each channel as a duty byte followed by a two-byte frequency. Channel 1 gives
    // 00 FF FF after its frequency change. Channel 2 gives 37, which is 55, and its unchanged
    // frequency 03 E8.
    QTest::newRow("pwm read") << Payloads{DeviceRequest::setPwmDuty(2, 55), DeviceRequest::setPwmFrequency(1, 65535)}
                              << DeviceRequest::readPwm() << hex("A400FFFF3703E8");
    // Four registers follow the reply code, each as a two-byte value.
    QTest::newRow("registers") << Payloads{} << DeviceRequest::readRegisters() << hex("C000C800D700E600F5");
    // The new slot gets the number after the two default slots.
    QTest::newRow("infrared create") << Payloads{} << DeviceRequest::addInfraredSlot() << hex("A803");
    // Six additions on top of the two default slots fill the device. The next addition is answered
    // with FF instead of a slot number.
    QTest::newRow("infrared create when full")
        << Payloads(6, DeviceRequest::addInfraredSlot()) << DeviceRequest::addInfraredSlot() << hex("A8FF");
    QTest::newRow("infrared send, not learned") << Payloads{} << DeviceRequest::sendInfrared(1) << hex("AA0100");
    // The immediate reply ends in 00, and the study's result arrives later as a report. The rows
    // with no slot 3, or with 4 as the second argument, end in 02 straight away.
    QTest::newRow("infrared study starts") << Payloads{} << DeviceRequest::learnInfrared(2, 3) << hex("A90200");
    QTest::newRow("infrared study, no slot") << Payloads{} << DeviceRequest::learnInfrared(3, 1) << hex("A90302");
    QTest::newRow("infrared study, 4 keys") << Payloads{} << DeviceRequest::learnInfrared(1, 4) << hex("A90102");
    QTest::newRow("infrared remove") << Payloads{} << DeviceRequest::removeInfraredSlot(2) << hex("AB0201");
    QTest::newRow("infrared remove, no slot") << Payloads{} << DeviceRequest::removeInfraredSlot(3) << hex("AB0300");
    QTest::newRow("task list, none") << Payloads{} << DeviceRequest::readTasks(1) << hex("D000");
    QTest::newRow("task state, no such task")
        << Payloads{} << DeviceRequest::setTaskState(9, TaskState::Off) << hex("D20900");
    // Setting the clock answers 01 followed by four bytes. The next row reads the same four bytes
    // back with request 53.
    QTest::newRow("clock set") << Payloads{} << DeviceRequest::setClock(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))
                               << hex("D401695735A5");
    QTest::newRow("clock read after set")
        << Payloads{DeviceRequest::setClock(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))} << hex("53")
        << hex("D3695735A5");
    // A name reply carries the two bytes of the name record, then the text padded with zeros to a
    // 12-byte field.
    QTest::newRow("name set") << Payloads{} << DeviceRequest::setChannelName(ChannelPwm, 2, {3, 0, QStringLiteral("Fan")})
                              << hex("E00202" "0300" "46616E000000000000000000");
    QTest::newRow("name read") << Payloads{} << hex("610101")
                               << hex("E10101" "0000" "496E70757420310000000000");
    // A register past the device's count is refused like any other bad channel.
    QTest::newRow("name set, no such channel")
        << Payloads{} << DeviceRequest::setChannelName(ChannelRegister, 5, {}) << hex("FF60");
    // The counts come in the order outputs, inputs, PWM, registers and infrared. The added slot
    // makes the last count 03.
    QTest::newRow("io counts") << Payloads{DeviceRequest::addInfraredSlot()} << DeviceRequest::readIOCounts() << hex("FE0404020403");
    // The split reply repeats the four new counts, followed by the infrared count. The request
    // does not set that count, so it stays 02.
    QTest::newRow("io split") << Payloads{} << DeviceRequest::setIOCounts(2, 1, 0, 3) << hex("F202010003" "02");
    // A request for 65 outputs refuses the whole split.
    QTest::newRow("io split, too many") << Payloads{} << DeviceRequest::setIOCounts(65, 1, 0, 0) << hex("FF72");
    // The default password is "velto". A wrong old password, or an empty new one, is refused with
    // 00.
    QTest::newRow("password") << Payloads{} << DeviceRequest::setPassword(QStringLiteral("velto"), QStringLiteral("abc"))
                              << hex("F301");
    QTest::newRow("password, wrong old")
        << Payloads{} << DeviceRequest::setPassword(QStringLiteral("velt"), QStringLiteral("abc")) << hex("F300");
    QTest::newRow("password, empty new")
        << Payloads{} << DeviceRequest::setPassword(QStringLiteral("velto"), QString()) << hex("F300");
    // The device name is echoed in a 16-byte field padded with zeros.
    QTest::newRow("device name") << Payloads{} << DeviceRequest::setDeviceName(QStringLiteral("Lab"))
                                 << hex("F4" "4C6162" "00000000000000000000000000");
    // Reading the name returns the default name in the same 16-byte field.
    QTest::newRow("device name read") << Payloads{} << hex("75")
                                      << hex("F5" "5461766F72696E2053696D" "0000000000");
    QTest::newRow("save") << Payloads{} << DeviceRequest::saveSettings() << hex("FA");
    // Unknown codes, reply codes sent as requests, and requests of the wrong length all get FF
    // followed by the request code.
    QTest::newRow("unknown code") << Payloads{} << hex("06") << hex("FF06");
    QTest::newRow("reply code as request") << Payloads{} << hex("8A") << hex("FF8A");
    QTest::newRow("request too short") << Payloads{} << hex("02") << hex("FF02");
    QTest::newRow("request too long") << Payloads{} << hex("0A00") << hex("FF0A");
}

void tst_SimDevice::requestReplies()
{
    QFETCH(Payloads, before);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    // Each row starts from a new default device and replays the earlier requests to set up state,
    // ignoring their replies.
    SimDevice device{SimDeviceConfig()};
    for (const QByteArray &earlier : before)
        device.handleRequest(earlier);
    QCOMPARE(onlyReply(device, request).toHex(' '), reply.toHex(' '));
    // An empty request gets no reply at all, not even an error reply.
    QVERIFY(device.handleRequest({}).isEmpty());
}

void tst_SimDevice::tasksGetIdsUntilFullAndFreeThemOnDelete()
{
    SimDeviceConfig config;
    config.taskCapacity = 3;
    SimDevice device(config);
    // The bytes of the add request after its code come back in the reply, after the reply code and
    // the assigned ID.
    const QByteArray add = DeviceRequest::addTask(taskFor(DeviceRequest::outputOn(1)));
    const QByteArray body = add.sliced(1);

    // IDs are handed out starting from 1. Once all three places are taken, the ID byte is FF and
    // the task is not stored.
    QCOMPARE(onlyReply(device, add), hex("D101") + body);
    QCOMPARE(onlyReply(device, add), hex("D102") + body);
    QCOMPARE(onlyReply(device, add), hex("D103") + body);
    QCOMPARE(onlyReply(device, add), hex("D1FF") + body);
    QCOMPARE(device.tasks().size(), 3);

    // Deleting answers with the ID and 03, the state that was applied, and frees the place.
    QCOMPARE(onlyReply(device, DeviceRequest::setTaskState(2, TaskState::Deleted)), hex("D20203"));
    QCOMPARE(device.tasks().size(), 2);
    QCOMPARE(onlyReply(device, add), hex("D102") + body); // the lowest free ID again
}

void tst_SimDevice::taskListDecodesAsStored()
{
    SimDevice device{SimDeviceConfig()};
    const TimedTask first = taskFor(DeviceRequest::outputOn(2));
    const TimedTask other = taskFor(DeviceRequest::outputOff(3));
    const TimedTask second = taskFor(DeviceRequest::outputToggle(2), TaskRepeat::Once);
    // The three tasks get IDs 1, 2 and 3 in the order they are added.
    for (const TimedTask &task : {first, other, second})
        device.handleRequest(DeviceRequest::addTask(task));

    DeviceReplyDecoder codec;
    QSignalSpy list(&codec, &DeviceReplyDecoder::taskListReceived);
    // Asking for output 2 returns only the two tasks whose commands act on output 2. The task on
    // output 3 is left out.
    QVERIFY(codec.decode(onlyReply(device, DeviceRequest::readTasks(2))));
    QCOMPARE(list.size(), 1);
    // The decoder's second signal argument carries the number that was asked for.
    QCOMPARE(list.at(0).at(1).value<quint8>(), quint8(2));
    TimedTask firstStored = first, secondStored = second;
    // The stored tasks keep the IDs they were given. ID 2 belongs to the task on output 3.
    firstStored.id = 1;
    secondStored.id = 3;
    for (TimedTask *stored : {&firstStored, &secondStored})
        stored->command = Wire::fixedField(stored->command, 4); // the device keeps four command bytes
    QCOMPARE(list.at(0).at(2).value<TimedTasks>(), (TimedTasks{firstStored, secondStored}));
}

void tst_SimDevice::taskStateChanges()
{
    SimDevice device{SimDeviceConfig()};
    device.handleRequest(DeviceRequest::addTask(taskFor(DeviceRequest::outputOn(1))));

    // Each state change answers with the ID and the state applied: 02 for off and 01 for on.
    QCOMPARE(onlyReply(device, DeviceRequest::setTaskState(1, TaskState::Off)), hex("D20102"));
    QVERIFY(!device.tasks().first().enabled);
    QCOMPARE(onlyReply(device, DeviceRequest::setTaskState(1, TaskState::On)), hex("D20101"));
    QVERIFY(device.tasks().first().enabled);
    QCOMPARE(onlyReply(device, hex("520107")), hex("D20100")); // unknown state: nothing done
    QCOMPARE(device.tasks().size(), 1);
}

void tst_SimDevice::tasksRunOnTheDeviceClock_data()
{
    QTest::addColumn<TimedTask>("task");
    QTest::addColumn<QDateTime>("clock");
    QTest::addColumn<bool>("runs");

    // Monday 2026-03-16, 07:30, weekdays.
    TimedTask daily = taskFor(DeviceRequest::outputOn(2));
    // The start is moved so that the once rows fall on the start day itself.
    daily.startTime = QDateTime(QDate(2026, 3, 16), QTime(7, 30));
    TimedTask once = daily;
    once.repeat = TaskRepeat::Once;
    TimedTask disabled = daily;
    disabled.enabled = false;
    // Forty seconds into the minute shows that any clock inside the task's minute still counts as
    // due.
    const QTime at(7, 30, 40);

    QTest::newRow("daily, its minute") << daily << QDateTime(QDate(2026, 3, 18), at) << true;
    // One minute late is not due, because a task fires only in its own minute.
    QTest::newRow("daily, next minute") << daily << QDateTime(QDate(2026, 3, 18), QTime(7, 31)) << false;
    // This day's weekday flag is off.
    QTest::newRow("daily, Sunday off") << daily << QDateTime(QDate(2026, 3, 22), at) << false;
    // Days before the start time never run, even when the weekday is enabled.
    QTest::newRow("daily, before its start") << daily << QDateTime(QDate(2026, 3, 13), at) << false;
    QTest::newRow("once, its minute") << once << QDateTime(QDate(2026, 3, 16), at) << true;
    // A once task runs only on its start day.
    QTest::newRow("once, a day later") << once << QDateTime(QDate(2026, 3, 17), at) << false;
    QTest::newRow("disabled") << disabled << QDateTime(QDate(2026, 3, 18), at) << false;
}

void tst_SimDevice::tasksRunOnTheDeviceClock()
{
    QFETCH(TimedTask, task);
    QFETCH(QDateTime, clock);
    QFETCH(bool, runs);

    SimDevice device{SimDeviceConfig()};
    // The task is stored before the clock is set, and runDueTasks then checks the task against the
    // device's clock.
    device.handleRequest(DeviceRequest::addTask(task));
    device.handleRequest(DeviceRequest::setClock(clock));
    QSignalSpy reports(&device, &SimDevice::report);
    device.runDueTasks();
    device.runDueTasks(); // once per minute

    QCOMPARE(reports.size(), runs ? 1 : 0);
    // Output 2 is at index 1 of the output list.
    QCOMPARE(device.outputs().at(1), runs);
    // The run appears as the same bytes that an outputOn(2) reply carries.
    if (runs)
        QCOMPARE(reports.first().first().toByteArray(), hex("820201"));
}

void tst_SimDevice::namesRoundTripInPanelOrder()
{
    // Sets up one channel of each kind except PWM, so PWM has no names to return.
    SimDeviceConfig config;
    config.outputs = 1;
    config.inputs = 1;
    config.pwm = 0;
    config.registers = 1;
    config.infrared = 1;
    // Even with a zero delay, the study result is delivered later, which is why the test waits
    // below.
    config.studyDelayMs = 0;
    SimDevice device(config);
    const ChannelName lamp{5, 0x40, QStringLiteral("Lamp")};
    const ChannelName remote{2, 0x40, QStringLiteral("TV")};
    device.handleRequest(DeviceRequest::setChannelName(ChannelOutput, 1, lamp));
    device.handleRequest(DeviceRequest::setChannelName(ChannelInfrared, 1, remote));
    device.handleRequest(DeviceRequest::learnInfrared(1, 1));
    QSignalSpy reports(&device, &SimDevice::report);
    // The spy is created after the study request. So the report it waits for must come from the
    // event loop and not from inside handleRequest.
    QVERIFY(reports.wait(1000));

    DeviceReplyDecoder codec;
    QSignalSpy all(&codec, &DeviceReplyDecoder::channelNamesReceived);
    // The names come back in the order outputs, inputs, registers, infrared, with no PWM entry
    // here.
    codec.decode(onlyReply(device, DeviceRequest::readChannelNames()));
    QCOMPARE(all.size(), 1);
    ChannelName learned = remote;
    learned.spare = 0x41; // bit 0 set by the device: the slot holds a code
    // Channels that were never named keep default texts made of the kind and the channel number.
    const ChannelNames expected{lamp, {0, 0, QStringLiteral("Input 1")}, {0, 0, QStringLiteral("Register 1")}, learned};
    QCOMPARE(all.at(0).at(1).value<ChannelNames>(), expected);
    // The device's own record of the infrared name carries the same learned bit.
    QCOMPARE(device.names(ChannelInfrared), ChannelNames{learned});
}

void tst_SimDevice::ioSplitResizesEveryKind()
{
    SimDevice device{SimDeviceConfig()};
    device.handleRequest(DeviceRequest::outputOn(1));
    // Output 1 stays on through the resize, and the added outputs start off.
    QCOMPARE(onlyReply(device, DeviceRequest::setIOCounts(6, 0, 1, 2)), hex("F206000102" "02"));
    QCOMPARE(device.outputs(), (BitList{true, false, false, false, false, false}));
    QVERIFY(device.inputs().isEmpty());
    QCOMPARE(device.pwm().size(), 1);
    QCOMPARE(device.registers().size(), 2);
    // The name lists follow the new counts, and added channels get default names.
    QCOMPARE(device.names(ChannelOutput).size(), 6);
    QCOMPARE(device.names(ChannelOutput).last().text, QStringLiteral("Output 6"));
    QCOMPARE(device.names(ChannelInput).size(), 0);
    QCOMPARE(onlyReply(device, DeviceRequest::readIOCounts()), hex("FE06000102" "02"));

    SimDeviceConfig fixed;
    fixed.ctrlByte = 0x04; // no IO split
    SimDevice fixedDevice(fixed);
    // A control byte without the split capability refuses the split and leaves the four outputs as
    // they were.
    QCOMPARE(onlyReply(fixedDevice, DeviceRequest::setIOCounts(6, 0, 1, 2)), hex("FF72"));
    QCOMPARE(fixedDevice.outputs().size(), 4);
}

void tst_SimDevice::infraredStudyReportsSuccessLater()
{
    SimDeviceConfig config;
    // A 50 ms delay keeps the result apart from the immediate reply.
    config.studyDelayMs = 50;
    SimDevice device(config);
    QSignalSpy reports(&device, &SimDevice::report);

    QCOMPARE(onlyReply(device, DeviceRequest::learnInfrared(2, 1)), hex("A90200"));
    // Nothing is reported before the event loop runs.
    QVERIFY(reports.isEmpty());
    QVERIFY(reports.wait(2000));
    // The later report repeats the study reply with 01 in place of 00.
    QCOMPARE(reports.first().first().toByteArray(), hex("A90201"));
    // The learned flags are kept per slot, and slot 2 is index 1.
    QCOMPARE(device.infraredStudied(), (BitList{false, true}));
    // A learned slot can now be sent and answers 01, where an unlearned slot answers 00.
    QCOMPARE(onlyReply(device, DeviceRequest::sendInfrared(2)), hex("AA0201"));
}

void tst_SimDevice::infraredStudyFailsWhenSlotsRenumber()
{
    SimDeviceConfig config;
    config.studyDelayMs = 20;
    SimDevice device(config);
    QSignalSpy reports(&device, &SimDevice::report);

    device.handleRequest(DeviceRequest::learnInfrared(2, 1));
    device.handleRequest(DeviceRequest::removeInfraredSlot(1)); // slot 2 becomes slot 1
    QVERIFY(reports.wait(2000));
    // The pending study still refers to the old slot 2. It reports 02, and no slot is marked as
    // learned.
    QCOMPARE(reports.first().first().toByteArray(), hex("A90202"));
    QCOMPARE(device.infraredStudied(), BitList{false});
}

void tst_SimDevice::passwordChange()
{
    SimDevice device{SimDeviceConfig()};
    // The password must match exactly, so one with a trailing space is refused.
    QVERIFY(device.acceptsPassword("velto"));
    QVERIFY(!device.acceptsPassword("velto "));
    device.handleRequest(DeviceRequest::setPassword(QStringLiteral("velto"), QStringLiteral("n3w-pwd")));
    QCOMPARE(device.password(), QStringLiteral("n3w-pw")); // six characters travel
    QVERIFY(device.acceptsPassword("n3w-pw"));
    QVERIFY(!device.acceptsPassword("velto"));
}

void tst_SimDevice::deviceNameKeptAsSentBytes()
{
    SimDevice device{SimDeviceConfig()};
    // 15 ASCII bytes and a two-byte character: the field cuts the character in half.
    const QString name = QStringLiteral("Greenhouse-East") + QChar(0xE9);
    const QByteArray request = DeviceRequest::setDeviceName(name);
    // The reply and the stored bytes keep the field exactly as it was sent, including the half
    // character. The search reply carries the same bytes.
    QCOMPARE(onlyReply(device, request), hex("F4") + request.sliced(1));
    QCOMPARE(device.nameBytes(), request.sliced(1));
    const SearchReply rcd = SearchReply::fromBytes(device.searchReply());
    QCOMPARE(Wire::bytesOf(rcd.name), QByteArrayView(request.sliced(1)));
}

void tst_SimDevice::inputsReportChanges()
{
    SimDevice device{SimDeviceConfig()};
    QSignalSpy reports(&device, &SimDevice::report);

    // setInput counts from 0 here: index 2 is bit 2, so the report is 94 04.
    device.setInput(2, true);
    device.setInput(2, true); // no change, no report
    device.setInput(9, true); // no such input
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.at(0).at(0).toByteArray(), hex("9404"));

    const RegisterValues before = device.registers();
    // Two steps turn on the first two inputs, add two reports and change the register values.
    device.step();
    device.step();
    QCOMPARE(device.inputs(), (BitList{true, true, true, false}));
    QCOMPARE(reports.size(), 3);
    QVERIFY(device.registers() != before);
}

void tst_SimDevice::searchReplyDescribesDevice()
{
    SimDeviceConfig config;
    config.address = QHostAddress(QStringLiteral("10.77.0.9"));
    config.type = 2;
    config.ctrlByte = 0x02;
    SimDevice device(config);
    const QByteArray bytes = device.searchReply();

    // The reply has the fixed search size and a valid checksum over all of its bytes.
    QCOMPARE(bytes.size(), SearchReply::Size);
    QVERIFY(Wire::checksumMatches(bytes, bytes.size()));
    QCOMPARE(bytes.first(5), hex("FF24010202"));
    const SearchReply rcd = SearchReply::fromBytes(bytes);
    QCOMPARE(ipv4Text(rcd.ipv4), QStringLiteral("10.77.0.9"));
    QCOMPARE(rcd.mac, config.mac);
    // The name field holds the default name.
    QCOMPARE(Wire::textFromField(Wire::bytesOf(rcd.name)), QStringLiteral("Tavorin Sim"));
}

void tst_SimDevice::routerJoin_data()
{
    QTest::addColumn<QByteArray>("ssid");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("joined");

    // The default device knows the "Workshop" network with password "bench-7", and the open
    // "Guest" network.
    QTest::newRow("joined") << QByteArray("Workshop") << QByteArray("bench-7") << hex("820101") << QByteArray("Workshop");
    // The second reply byte tells whether the SSID was found, and the third whether the join
    // succeeded. Only a successful join records the SSID.
    QTest::newRow("wrong password") << QByteArray("Workshop") << QByteArray("bench") << hex("820100") << QByteArray();
    QTest::newRow("no such SSID") << QByteArray("Attic") << QByteArray("bench-7") << hex("820000") << QByteArray();
    QTest::newRow("open network") << QByteArray("Guest") << QByteArray() << hex("820101") << QByteArray("Guest");
}

void tst_SimDevice::routerJoin()
{
    QFETCH(QByteArray, ssid);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, joined);

    SimDevice device{SimDeviceConfig()};
    // A join request is 02 00, then the SSID, CR LF and the password.
    QCOMPARE(device.handleRouterRequest(hex("0200") + ssid + "\r\n" + password).toHex(), reply.toHex());
    QCOMPARE(device.joinedSsid(), joined);
}

void tst_SimDevice::routerListAndSilenceWithoutCapability()
{
    SimDeviceConfig config;
    config.accessPoints = {{"Lab", "x", 82}, {"Shed", "y", 7}};
    SimDevice device(config);
    // The list reply is 81 00. Then comes each access point's SSID, a zero byte, its third field
    // as one byte (82 is 52) and CR LF.
    QCOMPARE(device.handleRouterRequest(hex("01")), hex("8100") + "Lab" + hex("00520D0A") + "Shed" + hex("00070D0A"));
    QVERIFY(device.handleRouterRequest(hex("0200") + "Lab").isEmpty()); // no CR LF

    config.ctrlByte = 0x02;
    SimDevice noRouter(config);
    // With control byte 02 the device has no router capability and answers nothing, not even the
    // list request.
    QVERIFY(noRouter.handleRouterRequest(hex("01")).isEmpty());
}

void tst_SimDevice::requestFramesFromStream_data()
{
    QTest::addColumn<Payloads>("segments");
    QTest::addColumn<Payloads>("payloads");
    QTest::addColumn<QByteArray>("left");

    // The header rows below begin with 55 AA and a two-byte length. Changing the last byte is what
    // breaks the checksum.
    const QByteArray on = Framing::packRequest(hex("0201"));
    const QByteArray read = Framing::packRequest(hex("0A"));
    QByteArray badSum = on;
    // Adding one to the last byte breaks the checksum of an otherwise complete frame.
    badSum.back() = char(badSum.back() + 1);

    QTest::newRow("two in one") << Payloads{on + read} << Payloads{hex("0201"), hex("0A")} << QByteArray();
    // A frame split anywhere, even inside its header, is put back together across appends.
    QTest::newRow("cut in the header") << Payloads{on.first(1), on.sliced(1)} << Payloads{hex("0201")} << QByteArray();
    QTest::newRow("cut everywhere") << Payloads{on.first(3), on.sliced(3, 2), on.sliced(5) + read.first(4), read.sliced(4)}
                                    << Payloads{hex("0201"), hex("0A")} << QByteArray();
    // Leading junk is dropped until a valid frame starts, even when the junk holds header-like
    // bytes.
    QTest::newRow("junk first") << Payloads{hex("00FF55AA55") + read} << Payloads{hex("0A")} << QByteArray();
    QTest::newRow("bad checksum skipped") << Payloads{badSum + read} << Payloads{hex("0A")} << QByteArray();
    // A zero length and an oversized length are both skipped as bad headers, so the frame that
    // follows still parses.
    QTest::newRow("zero length skipped") << Payloads{hex("55AA0000") + read} << Payloads{hex("0A")} << QByteArray();
    QTest::newRow("huge length skipped") << Payloads{hex("55AAFFFF") + read} << Payloads{hex("0A")} << QByteArray();
    // The complete frame is taken, while the incomplete frame after it stays in the buffer for the
    // next append.
    QTest::newRow("incomplete kept") << Payloads{read + on.first(6)} << Payloads{hex("0A")} << on.first(6);
}

void tst_SimDevice::requestFramesFromStream()
{
    QFETCH(Payloads, segments);
    QFETCH(Payloads, payloads);
    QFETCH(QByteArray, left);

    QByteArray buffer;
    Payloads found;
    for (const QByteArray &segment : segments) {
        buffer.append(segment);
        // takeRequestFrames removes what it consumes from the buffer, so the leftover bytes are
        // joined with the next segment.
        found += SimFraming::takeRequestFrames(buffer);
    }
    QCOMPARE(found, payloads);
    // The final buffer shows what was left unconsumed.
    QCOMPARE(buffer.toHex(), left.toHex());
}

void tst_SimDevice::nthDeviceCountsUp()
{
    SimDeviceConfig base;
    base.mac = {0x02, 0x00, 0x00, 0x00, 0x01, 0xFE};
    // Device 0 keeps the base name and the base MAC.
    QCOMPARE(nthDevice(base, 0).name, QStringLiteral("Tavorin Sim"));
    QCOMPARE(nthDevice(base, 0).mac, base.mac);
    QCOMPARE(nthDevice(base, 2).name, QStringLiteral("Tavorin Sim 3"));
    // The index is added to the low bytes of the MAC: FE plus 2 wraps to 00 and carries 1 into the
    // fifth byte.
    QCOMPARE(nthDevice(base, 2).mac, (MacBytes{0x02, 0x00, 0x00, 0x00, 0x02, 0x00})); // carries over
}

QTEST_GUILESS_MAIN(tst_SimDevice)
#include "tst_simdevice.moc"
