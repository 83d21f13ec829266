// The simulated device's protocol logic, without sockets: every request and
// the reply it gets from the device's state, the state the requests leave
// behind, the asynchronous reports, the search and router-join answers, and
// the stream framing the device reads requests with.

#include "SimDevice.h"
#include "SimFraming.h"
#include "zelGPIOAPI.h"
#include "zelIOTTCPProtocol.h"

#include <QSignalSpy>
#include <QTest>

using Payloads = QList<QByteArray>;

namespace {

// Expected bytes are written as hex text, and adjacent string literals are joined by the compiler,
// so the separate fields of a reply can stay visually apart in the source.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Every request in these tests must yield exactly one reply. Any other count becomes a marker
// payload, so the comparison fails with a readable value instead of calling first() on an empty
// list.
QByteArray onlyReply(SimDevice &device, const QByteArray &request)
{
    const Payloads replies = device.handleRequest(request);
    return replies.size() == 1 ? replies.first() : QByteArray("wrong reply count");
}

// Builds an enabled task that starts at 07:30, with a Week list that is false at both ends and
// true for the five days in between. Callers change the command and the loop style, and the ID is
// left for the device to assign.
TTaskRcd taskFor(QByteArray cmd, TTASKLOOPSTYLE loop = TASK_LOOP_DAY)
{
    TTaskRcd task;
    task.Enable = true;
    task.LoopStyle = loop;
    task.StartTime = QDateTime(QDate(2026, 3, 14), QTime(7, 30));
    task.CMD = cmd;
    task.Week = {false, true, true, true, true, true, false};
    return task;
}

} // namespace

class TestSimDevice : public QObject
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

// Each row starts from a fresh default device and replays the before requests, ignoring their
// replies. It then expects exactly these reply bytes. Error replies are FF followed by the
// request's own code, as the rows for unknown, short and out-of-range requests show.
void TestSimDevice::requestReplies_data()
{
    QTest::addColumn<Payloads>("before");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    using A = TZEL_GPIOAPI;

    // A single-output reply carries the reply code, the channel and the resulting state, so
    // toggling the same channel twice gives state 01 and then 00.
    QTest::newRow("output on") << Payloads{} << A::Out_Set_ON(2) << hex("820201");
    QTest::newRow("output off") << Payloads{A::Out_Set_ON(1)} << A::Out_Set_OFF(1) << hex("810100");
    QTest::newRow("toggle once") << Payloads{} << A::Out_Set_NOT(3) << hex("830301");
    QTest::newRow("toggle twice") << Payloads{A::Out_Set_NOT(3)} << A::Out_Set_NOT(3) << hex("830300");
    // Channels count from 1. Both 0 and 5 fall outside the four default outputs and get the error
    // reply for request code 02.
    QTest::newRow("output 0") << Payloads{} << A::Out_Set_ON(0) << hex("FF02");
    QTest::newRow("output past the last") << Payloads{} << A::Out_Set_ON(5) << hex("FF02");
    QTest::newRow("all on") << Payloads{} << A::Out_Set_ON_All() << hex("8501");
    QTest::newRow("all off") << Payloads{A::Out_Set_ON_All()} << A::Out_Set_OFF_All() << hex("8400");
    // The bit list puts output n in bit n-1. Outputs 1 and 3 give 0x01|0x04 = 0x05, and all four
    // on give 0x0F.
    QTest::newRow("bit list") << Payloads{A::Out_Set_ON(1), A::Out_Set_ON(3)} << A::Out_Get_All() << hex("8A05");
    QTest::newRow("bit list after all on") << Payloads{A::Out_Set_ON_All()} << A::Out_Get_All() << hex("8A0F");
    QTest::newRow("inputs") << Payloads{} << A::In_Get_All() << hex("9400");
    QTest::newRow("duty") << Payloads{} << A::PWM_Duty_Set_One(2, 55) << hex("A20237");
    // The default device has only two PWM channels, so channel 3 is an error.
    QTest::newRow("duty, no such channel") << Payloads{} << A::PWM_Duty_Set_One(3, 55) << hex("FF22");
    // The frequency travels as two big-endian bytes: 715 = 0x02CB.
    QTest::newRow("frequency") << Payloads{} << A::PWM_HZ_Set_One(1, 715) << hex("B20102CB");
    // The read lists channel 1 and then channel 2, each as one duty byte and two frequency bytes.
    // Channel 1 is at duty 0 and 65535 (00 FFFF). Channel 2 is at duty 55 (0x37), with frequency
    // bytes 03E8 = 1000 that no set touched.
    QTest::newRow("pwm read") << Payloads{A::PWM_Duty_Set_One(2, 55), A::PWM_HZ_Set_One(1, 65535)}
                              << A::PWM_Get_All() << hex("A400FFFF3703E8");
    // Four registers follow the reply code, two bytes each.
    QTest::newRow("registers") << Payloads{} << A::REG_Get_All() << hex("C000C800D700E600F5");
    // Creating a slot answers with the new slot count, so the default two become three.
    QTest::newRow("infrared create") << Payloads{} << A::Red_Create() << hex("A803");
    // Six creations reach the limit, so the seventh answers FF in place of a count.
    QTest::newRow("infrared create when full")
        << Payloads(6, A::Red_Create()) << A::Red_Create() << hex("A8FF");
    // Sending from a slot that has learned no code reports 00 in the last byte.
    QTest::newRow("infrared send, not learned") << Payloads{} << A::Red_Send(1) << hex("AA0100");
    // Study replies end in a status byte. 00 means study started. 02 means refused, whether the
    // slot is missing or the second argument is 4.
    QTest::newRow("infrared study starts") << Payloads{} << A::Red_Study(2, 3) << hex("A90200");
    QTest::newRow("infrared study, no slot") << Payloads{} << A::Red_Study(3, 1) << hex("A90302");
    QTest::newRow("infrared study, 4 keys") << Payloads{} << A::Red_Study(1, 4) << hex("A90102");
    // Removing answers 01 when the slot existed and 00 when it did not.
    QTest::newRow("infrared remove") << Payloads{} << A::Red_Remove(2) << hex("AB0201");
    QTest::newRow("infrared remove, no slot") << Payloads{} << A::Red_Remove(3) << hex("AB0300");
    QTest::newRow("task list, none") << Payloads{} << A::Task_Get_List(1) << hex("D000");
    QTest::newRow("task state, no such task")
        << Payloads{} << A::Task_Set_State(9, TASK_STATE_OFF) << hex("D20900");
    QTest::newRow("clock set") << Payloads{} << A::Task_Set_Time(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))
                               << hex("D401695735A5");
    // The read-back reply to request code 53 repeats the same four time bytes that the set reply
    // carried.
    QTest::newRow("clock read after set")
        << Payloads{A::Task_Set_Time(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))} << hex("53")
        << hex("D3695735A5");
    // The two leading TIOName members travel as two bytes, followed by the text zero-padded to 12
    // bytes. Fan takes 3 bytes plus 9 zeros.
    QTest::newRow("name set") << Payloads{} << A::Name_Set_One(IO_PWM, 2, {3, 0, QStringLiteral("Fan")})
                              << hex("E00202" "0300" "46616E000000000000000000");
    // A name never set reads back as its generated default, here Input 1 padded to 12 bytes.
    QTest::newRow("name read") << Payloads{} << hex("610101")
                               << hex("E10101" "0000" "496E70757420310000000000");
    QTest::newRow("name set, no such channel")
        << Payloads{} << A::Name_Set_One(IO_REG, 5, {}) << hex("FF60");
    // The IO counts list outputs, inputs, PWM and registers, then the infrared slot count. That
    // count is 3 here because of the slot created beforehand.
    QTest::newRow("io counts") << Payloads{A::Red_Create()} << A::Sys_Get_IO() << hex("FE0404020403");
    // The split reply echoes the four requested counts and appends the infrared slot count, still
    // 02.
    QTest::newRow("io split") << Payloads{} << A::Sys_Set_IO(2, 1, 0, 3) << hex("F202010003" "02");
    // 65 outputs is more than the device accepts, so the request gets the error for code 72.
    QTest::newRow("io split, too many") << Payloads{} << A::Sys_Set_IO(65, 1, 0, 0) << hex("FF72");
    // The default password is velto. A wrong old password and an empty new one both answer 00.
    QTest::newRow("password") << Payloads{} << A::Sys_Set_Password(QStringLiteral("velto"), QStringLiteral("abc"))
                              << hex("F301");
    QTest::newRow("password, wrong old")
        << Payloads{} << A::Sys_Set_Password(QStringLiteral("velt"), QStringLiteral("abc")) << hex("F300");
    QTest::newRow("password, empty new")
        << Payloads{} << A::Sys_Set_Password(QStringLiteral("velto"), QString()) << hex("F300");
    // The device-name field is 16 bytes: Lab plus 13 zeros.
    QTest::newRow("device name") << Payloads{} << A::Sys_Set_Name(QStringLiteral("Lab"))
                                 << hex("F4" "4C6162" "00000000000000000000000000");
    QTest::newRow("device name read") << Payloads{} << hex("75")
                                      << hex("F5" "5461766F72696E2053696D" "0000000000");
    QTest::newRow("save") << Payloads{} << A::Sys_Set_Save() << hex("FA");
    QTest::newRow("unknown code") << Payloads{} << hex("06") << hex("FF06");
    // A reply code sent as a request is treated as unknown.
    QTest::newRow("reply code as request") << Payloads{} << hex("8A") << hex("FF8A");
    // Lengths are checked per request code, so a request one byte short or one byte long is also
    // an error.
    QTest::newRow("request too short") << Payloads{} << hex("02") << hex("FF02");
    QTest::newRow("request too long") << Payloads{} << hex("0A00") << hex("FF0A");
}

void TestSimDevice::requestReplies()
{
    QFETCH(Payloads, before);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    SimDevice device{SimDeviceConfig()};
    for (const QByteArray &earlier : before)
        device.handleRequest(earlier);
    QCOMPARE(onlyReply(device, request).toHex(' '), reply.toHex(' '));
    // An empty request must produce no reply at all, not even an error.
    QVERIFY(device.handleRequest({}).isEmpty());
}

void TestSimDevice::tasksGetIdsUntilFullAndFreeThemOnDelete()
{
    SimDeviceConfig config;
    // With capacity 3, the fourth add replies FF in place of an ID. It still echoes the task
    // bytes, and the stored count stays 3.
    config.taskCapacity = 3;
    SimDevice device(config);
    const QByteArray add = TZEL_GPIOAPI::Task_Set_Add(taskFor(TZEL_GPIOAPI::Out_Set_ON(1)));
    // The add reply is D1, the assigned ID, and then the request minus its code byte.
    const QByteArray body = add.sliced(1);

    QCOMPARE(onlyReply(device, add), hex("D101") + body);
    QCOMPARE(onlyReply(device, add), hex("D102") + body);
    QCOMPARE(onlyReply(device, add), hex("D103") + body);
    QCOMPARE(onlyReply(device, add), hex("D1FF") + body);
    QCOMPARE(device.tasks().size(), 3);

    // Deleting task 2 frees its ID, and the reply's last byte, 03, names the delete action.
    QCOMPARE(onlyReply(device, TZEL_GPIOAPI::Task_Set_State(2, TASK_STATE_DEL)), hex("D20203"));
    QCOMPARE(device.tasks().size(), 2);
    QCOMPARE(onlyReply(device, add), hex("D102") + body); // the lowest free ID again
}

void TestSimDevice::taskListDecodesAsStored()
{
    SimDevice device{SimDeviceConfig()};
    const TTaskRcd first = taskFor(TZEL_GPIOAPI::Out_Set_ON(2));
    const TTaskRcd other = taskFor(TZEL_GPIOAPI::Out_Set_OFF(3));
    const TTaskRcd second = taskFor(TZEL_GPIOAPI::Out_Set_NOT(2), TASK_LOOP_ONE);
    for (const TTaskRcd &task : {first, other, second})
        device.handleRequest(TZEL_GPIOAPI::Task_Set_Add(task));

    TZEL_GPIOAPI codec;
    QSignalSpy list(&codec, &TZEL_GPIOAPI::OnTask_List);
    // Only tasks whose command addresses output 2 come back: the first and third, with IDs 1 and
    // 3. The OFF(3) task with ID 2 is left out. The reply is decoded through the client codec's
    // OnTask_List signal.
    QVERIFY(codec.ReceiveData(onlyReply(device, TZEL_GPIOAPI::Task_Get_List(2))));
    QCOMPARE(list.size(), 1);
    // Signal argument 1 echoes the requested number.
    QCOMPARE(list.at(0).at(1).value<Byte>(), Byte(2));
    TTaskRcd firstStored = first, secondStored = second;
    firstStored.ID = 1;
    secondStored.ID = 3;
    for (TTaskRcd *stored : {&firstStored, &secondStored})
        stored->CMD = Wire::fixedField(stored->CMD, 4); // the device keeps four command bytes
    QCOMPARE(list.at(0).at(2).value<TTaskRcds>(), (TTaskRcds{firstStored, secondStored}));
}

void TestSimDevice::taskStateChanges()
{
    SimDevice device{SimDeviceConfig()};
    device.handleRequest(TZEL_GPIOAPI::Task_Set_Add(taskFor(TZEL_GPIOAPI::Out_Set_ON(1))));

    // The state reply's last byte names the action taken: 02 disabled, 01 enabled, 00 nothing.
    QCOMPARE(onlyReply(device, TZEL_GPIOAPI::Task_Set_State(1, TASK_STATE_OFF)), hex("D20102"));
    QVERIFY(!device.tasks().first().Enable);
    QCOMPARE(onlyReply(device, TZEL_GPIOAPI::Task_Set_State(1, TASK_STATE_ON)), hex("D20101"));
    QVERIFY(device.tasks().first().Enable);
    QCOMPARE(onlyReply(device, hex("520107")), hex("D20100")); // unknown state: nothing done
    QCOMPARE(device.tasks().size(), 1);
}

void TestSimDevice::tasksRunOnTheDeviceClock_data()
{
    QTest::addColumn<TTaskRcd>("task");
    QTest::addColumn<QDateTime>("clock");
    QTest::addColumn<bool>("runs");

    // Monday 2026-03-16, 07:30, weekdays.
    TTaskRcd daily = taskFor(TZEL_GPIOAPI::Out_Set_ON(2));
    daily.StartTime = QDateTime(QDate(2026, 3, 16), QTime(7, 30));
    TTaskRcd once = daily;
    once.LoopStyle = TASK_LOOP_ONE;
    TTaskRcd disabled = daily;
    disabled.Enable = false;
    // The clock is set 40 seconds into the task's minute, so a run must match on hour and minute,
    // not on exact seconds.
    const QTime at(7, 30, 40);

    // 18 March is a Wednesday, 13 March is the Friday before the start date, and 22 March is a
    // Sunday.
    QTest::newRow("daily, its minute") << daily << QDateTime(QDate(2026, 3, 18), at) << true;
    QTest::newRow("daily, next minute") << daily << QDateTime(QDate(2026, 3, 18), QTime(7, 31)) << false;
    QTest::newRow("daily, Sunday off") << daily << QDateTime(QDate(2026, 3, 22), at) << false;
    QTest::newRow("daily, before its start") << daily << QDateTime(QDate(2026, 3, 13), at) << false;
    QTest::newRow("once, its minute") << once << QDateTime(QDate(2026, 3, 16), at) << true;
    // A one-shot task runs only on its start date, not on the weekday that follows.
    QTest::newRow("once, a day later") << once << QDateTime(QDate(2026, 3, 17), at) << false;
    QTest::newRow("disabled") << disabled << QDateTime(QDate(2026, 3, 18), at) << false;
}

void TestSimDevice::tasksRunOnTheDeviceClock()
{
    QFETCH(TTaskRcd, task);
    QFETCH(QDateTime, clock);
    QFETCH(bool, runs);

    SimDevice device{SimDeviceConfig()};
    device.handleRequest(TZEL_GPIOAPI::Task_Set_Add(task));
    // The task is stored first and the clock set afterwards, and runDueTasks then judges the task
    // against this set clock.
    device.handleRequest(TZEL_GPIOAPI::Task_Set_Time(clock));
    QSignalSpy reports(&device, &SimDevice::report);
    device.runDueTasks();
    device.runDueTasks(); // once per minute

    QCOMPARE(reports.size(), runs ? 1 : 0);
    // outputs() is zero-based, so index 1 is output 2, the task's target.
    QCOMPARE(device.outputs().at(1), runs);
    if (runs)
        QCOMPARE(reports.first().first().toByteArray(), hex("820201"));
}

void TestSimDevice::namesRoundTripInPanelOrder()
{
    SimDeviceConfig config;
    config.outputs = 1;
    config.inputs = 1;
    config.pwm = 0;
    config.registers = 1;
    config.infrared = 1;
    // Even with zero delay, the study result comes as a report after handleRequest returns. That
    // is why the spy is created afterwards and waited on before names are read.
    config.studyDelayMs = 0;
    SimDevice device(config);
    const TIOName lamp{5, 0x40, QStringLiteral("Lamp")};
    const TIOName remote{2, 0x40, QStringLiteral("TV")};
    device.handleRequest(TZEL_GPIOAPI::Name_Set_One(IO_OUT, 1, lamp));
    device.handleRequest(TZEL_GPIOAPI::Name_Set_One(IO_Red, 1, remote));
    device.handleRequest(TZEL_GPIOAPI::Red_Study(1, 1));
    QSignalSpy reports(&device, &SimDevice::report);
    QVERIFY(reports.wait(1000));

    TZEL_GPIOAPI codec;
    QSignalSpy all(&codec, &TZEL_GPIOAPI::OnName_All);
    codec.ReceiveData(onlyReply(device, TZEL_GPIOAPI::Name_Get_All()));
    QCOMPARE(all.size(), 1);
    TIOName learned = remote;
    learned.BeiYong = 0x41; // bit 0 set by the device: the slot holds a code
    // Name_Get_All lists outputs, inputs, PWM (none here), registers and then infrared. Each
    // unnamed channel gets its kind and number as its default name.
    const TIONames expected{lamp, {0, 0, QStringLiteral("Input 1")}, {0, 0, QStringLiteral("Register 1")}, learned};
    QCOMPARE(all.at(0).at(1).value<TIONames>(), expected);
    QCOMPARE(device.names(IO_Red), TIONames{learned});
}

void TestSimDevice::ioSplitResizesEveryKind()
{
    SimDevice device{SimDeviceConfig()};
    device.handleRequest(TZEL_GPIOAPI::Out_Set_ON(1));
    QCOMPARE(onlyReply(device, TZEL_GPIOAPI::Sys_Set_IO(6, 0, 1, 2)), hex("F206000102" "02"));
    // Resizing keeps existing output states: output 1 stays on and the five added outputs start
    // off.
    QCOMPARE(device.outputs(), (TBools{true, false, false, false, false, false}));
    QVERIFY(device.inputs().isEmpty());
    QCOMPARE(device.pwm().size(), 1);
    QCOMPARE(device.registers().size(), 2);
    // Names follow the new sizes, and added channels get generated defaults.
    QCOMPARE(device.names(IO_OUT).size(), 6);
    QCOMPARE(device.names(IO_OUT).last().Name, QStringLiteral("Output 6"));
    QCOMPARE(device.names(IO_IN).size(), 0);
    QCOMPARE(onlyReply(device, TZEL_GPIOAPI::Sys_Get_IO()), hex("FE06000102" "02"));

    SimDeviceConfig fixed;
    fixed.ctrlByte = 0x04; // no IO split
    SimDevice fixedDevice(fixed);
    // Without the split capability, the request gets the FF72 error and the sizes stay as
    // configured.
    QCOMPARE(onlyReply(fixedDevice, TZEL_GPIOAPI::Sys_Set_IO(6, 0, 1, 2)), hex("FF72"));
    QCOMPARE(fixedDevice.outputs().size(), 4);
}

void TestSimDevice::infraredStudyReportsSuccessLater()
{
    SimDeviceConfig config;
    config.studyDelayMs = 50;
    SimDevice device(config);
    QSignalSpy reports(&device, &SimDevice::report);

    // The reply only says study has started. Success arrives after studyDelayMs through the report
    // signal, not as a second reply.
    QCOMPARE(onlyReply(device, TZEL_GPIOAPI::Red_Study(2, 1)), hex("A90200"));
    QVERIFY(reports.isEmpty());
    QVERIFY(reports.wait(2000));
    QCOMPARE(reports.first().first().toByteArray(), hex("A90201"));
    // infraredStudied holds one zero-based flag per slot, so slot 2 is index 1.
    QCOMPARE(device.infraredStudied(), (TBools{false, true}));
    // A slot that has learned a code now sends with status 01.
    QCOMPARE(onlyReply(device, TZEL_GPIOAPI::Red_Send(2)), hex("AA0201"));
}

void TestSimDevice::infraredStudyFailsWhenSlotsRenumber()
{
    SimDeviceConfig config;
    config.studyDelayMs = 20;
    SimDevice device(config);
    QSignalSpy reports(&device, &SimDevice::report);

    device.handleRequest(TZEL_GPIOAPI::Red_Study(2, 1));
    device.handleRequest(TZEL_GPIOAPI::Red_Remove(1)); // slot 2 becomes slot 1
    QVERIFY(reports.wait(2000));
    // The pending study keeps its original slot number. Once the slots renumber, it ends with
    // status 02 and no slot is marked learned.
    QCOMPARE(reports.first().first().toByteArray(), hex("A90202"));
    QCOMPARE(device.infraredStudied(), TBools{false});
}

void TestSimDevice::passwordChange()
{
    SimDevice device{SimDeviceConfig()};
    QVERIFY(device.acceptsPassword("velto"));
    // Matching is exact, so a trailing space fails.
    QVERIFY(!device.acceptsPassword("velto "));
    device.handleRequest(TZEL_GPIOAPI::Sys_Set_Password(QStringLiteral("velto"), QStringLiteral("n3w-pwd")));
    QCOMPARE(device.password(), QStringLiteral("n3w-pw")); // six characters travel
    QVERIFY(device.acceptsPassword("n3w-pw"));
    QVERIFY(!device.acceptsPassword("velto"));
}

void TestSimDevice::deviceNameKeptAsSentBytes()
{
    SimDevice device{SimDeviceConfig()};
    // 15 ASCII bytes and a two-byte character: the field cuts the character in half.
    const QString name = QStringLiteral("Greenhouse-East") + QChar(0xE9);
    const QByteArray request = TZEL_GPIOAPI::Sys_Set_Name(name);
    // The reply echoes the 16-byte field exactly as sent. The stored bytes and the search reply's
    // name keep it byte for byte, half character included.
    QCOMPARE(onlyReply(device, request), hex("F4") + request.sliced(1));
    QCOMPARE(device.nameBytes(), request.sliced(1));
    const TUDPRcvRcd rcd = TUDPRcvRcd::fromBytes(device.searchReply());
    QCOMPARE(bytesOf(rcd.DevName), QByteArrayView(request.sliced(1)));
}

void TestSimDevice::inputsReportChanges()
{
    SimDevice device{SimDeviceConfig()};
    QSignalSpy reports(&device, &SimDevice::report);

    // setInput takes a zero-based index: index 2 sets bit 2, giving mask 0x04. Only a change of
    // state emits a report.
    device.setInput(2, true);
    device.setInput(2, true); // no change, no report
    device.setInput(9, true); // no such input
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.at(0).at(0).toByteArray(), hex("9404"));

    const TREGs before = device.registers();
    // The two steps also turn on inputs 0 and 1, add two reports and change the register values.
    device.step();
    device.step();
    QCOMPARE(device.inputs(), (TBools{true, true, true, false}));
    QCOMPARE(reports.size(), 3);
    QVERIFY(device.registers() != before);
}

void TestSimDevice::searchReplyDescribesDevice()
{
    SimDeviceConfig config;
    config.address = QHostAddress(QStringLiteral("10.77.0.9"));
    config.type = 2;
    config.ctrlByte = 0x02;
    SimDevice device(config);
    const QByteArray bytes = device.searchReply();

    // The search reply is a fixed-size record with a valid checksum. Its leading bytes follow from
    // the configured type and control byte, and the rest decodes to the configured address, MAC
    // and name.
    QCOMPARE(bytes.size(), TUDPRcvRcd::Size);
    QVERIFY(CheckSumOK(bytes, bytes.size()));
    QCOMPARE(bytes.first(5), hex("FF24010202"));
    const TUDPRcvRcd rcd = TUDPRcvRcd::fromBytes(bytes);
    QCOMPARE(IPBufToStr(rcd.DevIP), QStringLiteral("10.77.0.9"));
    QCOMPARE(rcd.DevMAC, config.mac);
    QCOMPARE(UTF8BufToStr(bytesOf(rcd.DevName)), QStringLiteral("Tavorin Sim"));
}

void TestSimDevice::routerJoin_data()
{
    QTest::addColumn<QByteArray>("ssid");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("joined");

    // The two bytes after 82 tell whether the SSID was found and whether the join succeeded. Only
    // a success sets joinedSsid.
    QTest::newRow("joined") << QByteArray("Workshop") << QByteArray("bench-7") << hex("820101") << QByteArray("Workshop");
    QTest::newRow("wrong password") << QByteArray("Workshop") << QByteArray("bench") << hex("820100") << QByteArray();
    QTest::newRow("no such SSID") << QByteArray("Attic") << QByteArray("bench-7") << hex("820000") << QByteArray();
    // An open network joins with an empty password after the CR LF.
    QTest::newRow("open network") << QByteArray("Guest") << QByteArray() << hex("820101") << QByteArray("Guest");
}

void TestSimDevice::routerJoin()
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

void TestSimDevice::routerListAndSilenceWithoutCapability()
{
    SimDeviceConfig config;
    config.accessPoints = {{"Lab", "x", 82}, {"Shed", "y", 7}};
    SimDevice device(config);
    // The list reply is 81 00 followed, for each access point, by the SSID, a zero byte, the third
    // config value as one byte (82 = 0x52, 7 = 0x07), and CR LF.
    QCOMPARE(device.handleRouterRequest(hex("01")), hex("8100") + "Lab" + hex("00520D0A") + "Shed" + hex("00070D0A"));
    QVERIFY(device.handleRouterRequest(hex("0200") + "Lab").isEmpty()); // no CR LF

    // Control byte 0x02 lacks the router capability, so even a list request gets no reply.
    config.ctrlByte = 0x02;
    SimDevice noRouter(config);
    QVERIFY(noRouter.handleRouterRequest(hex("01")).isEmpty());
}

void TestSimDevice::requestFramesFromStream_data()
{
    QTest::addColumn<Payloads>("segments");
    QTest::addColumn<Payloads>("payloads");
    QTest::addColumn<QByteArray>("left");

    const QByteArray on = zelIOTTCPProtocol::FramePack(hex("0201"));
    const QByteArray read = zelIOTTCPProtocol::FramePack(hex("0A"));
    QByteArray badSum = on;
    // Adding 1 to the last byte breaks the frame's checksum.
    badSum.back() = char(badSum.back() + 1);

    QTest::newRow("two in one") << Payloads{on + read} << Payloads{hex("0201"), hex("0A")} << QByteArray();
    QTest::newRow("cut in the header") << Payloads{on.first(1), on.sliced(1)} << Payloads{hex("0201")} << QByteArray();
    QTest::newRow("cut everywhere") << Payloads{on.first(3), on.sliced(3, 2), on.sliced(5) + read.first(4), read.sliced(4)}
                                    << Payloads{hex("0201"), hex("0A")} << QByteArray();
    // Bytes before a frame header are dropped.
    QTest::newRow("junk first") << Payloads{hex("00FF55AA55") + read} << Payloads{hex("0A")} << QByteArray();
    QTest::newRow("bad checksum skipped") << Payloads{badSum + read} << Payloads{hex("0A")} << QByteArray();
    // A 55 AA start with a zero or oversized length is not taken as a frame, and the scan still
    // finds the frame that follows.
    QTest::newRow("zero length skipped") << Payloads{hex("55AA0000") + read} << Payloads{hex("0A")} << QByteArray();
    QTest::newRow("huge length skipped") << Payloads{hex("55AAFFFF") + read} << Payloads{hex("0A")} << QByteArray();
    // A partial frame at the end stays in the buffer for the next segment.
    QTest::newRow("incomplete kept") << Payloads{read + on.first(6)} << Payloads{hex("0A")} << on.first(6);
}

void TestSimDevice::requestFramesFromStream()
{
    QFETCH(Payloads, segments);
    QFETCH(Payloads, payloads);
    QFETCH(QByteArray, left);

    QByteArray buffer;
    Payloads found;
    for (const QByteArray &segment : segments) {
        buffer.append(segment);
        // takeRequestFrames removes complete frames and discarded bytes from buffer and leaves the
        // rest. The same buffer therefore carries a cut frame over to the next segment.
        found += SimFraming::takeRequestFrames(buffer);
    }
    QCOMPARE(found, payloads);
    QCOMPARE(buffer.toHex(), left.toHex());
}

void TestSimDevice::nthDeviceCountsUp()
{
    SimDeviceConfig base;
    base.mac = {0x02, 0x00, 0x00, 0x00, 0x01, 0xFE};
    QCOMPARE(nthDevice(base, 0).name, QStringLiteral("Tavorin Sim"));
    QCOMPARE(nthDevice(base, 0).mac, base.mac);
    // Index n adds n+1 to the base name and n to the MAC, so index 2 gives 01FE + 2 = 0200. Index
    // 0 keeps the base values unchanged.
    QCOMPARE(nthDevice(base, 2).name, QStringLiteral("Tavorin Sim 3"));
    QCOMPARE(nthDevice(base, 2).mac, (TBUF6{0x02, 0x00, 0x00, 0x00, 0x02, 0x00})); // carries over
}

QTEST_GUILESS_MAIN(TestSimDevice)
#include "tst_devsim_device.moc"
