// The timed tasks of an output through the window, against a simulated
// device with a small task capacity: opening the list, adding (clock first),
// enabling, disabling, deleting, a full list and a refused clock.

#include "DeviceRequest.h"
#include "PanelHarness.h"

#include "ControlPanel.h"
#include "DeviceReplyDecoder.h"
#include "MainWindow.h"
#include "OutputRow.h"
#include "SimDevice.h"
#include "TaskCell.h"
#include "TaskList.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimeZone>

#include <memory>

using Api = DeviceReplyDecoder;

namespace {
// First byte of the request that sets the device clock. The add tests compare the first captured
// request against it to prove the clock goes out before the task.
constexpr quint8 TaskSetTimeCode = 0x54;
// One-based number of the output whose tasks are opened. Its row widget sits at index
// OutputWithTasks - 1 in the panel, and the requests take the number as it stands.
constexpr int OutputWithTasks = 3;

// Builds an enabled daily task with the given command and start. openTasks hands these straight to
// the simulated device before the window connects, so the list the window reads back already holds
// them.
TimedTask storedTask(const QByteArray &command, const QDateTime &start)
{
    TimedTask task;
    task.enabled = true;
    task.repeat = TaskRepeat::Daily;
    task.startTime = start;
    task.command = command;
    task.weekDays = {true, false, true, false, true, false, true};
    return task;
}

// A null widget counts as not shown, so a name lookup that finds nothing fails the check instead
// of crashing the test.
bool shown(const QWidget *w)
{
    return w && !w->isHidden();
}

// Canned reply to the clock request. The two forms differ only by the ok flag, and
// add_refusedClock feeds them straight to the decoder without any device traffic.
QByteArray setTimeReply(bool ok)
{
    return QByteArray::fromHex(ok ? "d40100000000" : "d40000000000");
}
} // namespace

class tst_MainWindowTasks : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void open_showsTheOutputsTasksAndCloseEmpties();
    void add_data();
    void add();
    void add_unreadableStartTimeIsNotSent_data();
    void add_unreadableStartTimeIsNotSent();
    void add_fullList();
    void add_refusedClock();
    void state_disableAndEnableOnTheReply();
    void delete_middleOfThree();
    void delete_answeredNoSendsNothing();

private:
    // A device whose output 3 has `stored` tasks (and output 1 one more),
    // with its task list open.
    void openTasks(int stored, int capacity = 16);
    // Looks up the window's TaskList on every call. Cells are addressed by their position in the
    // list, not by task id.
    TaskList &tasks() const { return *h->window().findChild<TaskList *>(); }
    void clickAddOK();
    // Keeps the captured requests whose first byte equals code, in the order they were sent.
    QByteArrayList requestsFrom(quint8 code) const;

    // Rebuilt by openTasks in each test and reset in cleanup, so no device, window or captured
    // request carries over to the next test.
    std::unique_ptr<PanelHarness> h;
};

void tst_MainWindowTasks::cleanup()
{
    // QtTest runs this after every test function and every data row, so each row also starts from
    // a fresh harness.
    h.reset();
}

void tst_MainWindowTasks::openTasks(int stored, int capacity)
{
    SimDeviceConfig config;
    config.taskCapacity = capacity;
    h = std::make_unique<PanelHarness>(config);
    const QDateTime base(QDate(2026, 12, 24), QTime(7, 30));
    // Output 1 gets one task ahead of the seeded ones, so the window must leave it out of output
    // 3's list. With stored = 2 the device holds index 0 for output 1 and indexes 1 and 2 for
    // output 3.
    h->device().handleRequest(DeviceRequest::addTask(storedTask(DeviceRequest::outputOn(1), base)));
    for (int i = 0; i < stored; ++i) {
        // The commands alternate on, off, on. With stored = 2 the second task (i = 1) switches the
        // output off, and the starts lie one, two, three hours after base.
        const QByteArray command = i % 2 ? DeviceRequest::outputOff(OutputWithTasks) : DeviceRequest::outputOn(OutputWithTasks);
        h->device().handleRequest(
            DeviceRequest::addTask(storedTask(command, base.addSecs(3600 * (i + 1)))));
    }
    QVERIFY(h->selectDevice());
    // Clearing after the selection read sequence leaves only what the tasks button causes, so the
    // size check below can demand exactly one request.
    h->clearRequests();
    PanelHarness::click(PanelHarness::part(h->panel().outputRow(OutputWithTasks - 1), "tasksButton"));
    QVERIFY(shown(h->named(QStringLiteral("tasksPopup"))));
    QVERIFY(h->waitForRequest(DeviceRequest::readTasks(OutputWithTasks)));
    // The list must hold exactly the seeded tasks of output 3; the extra task of output 1 must not
    // appear.
    QTRY_COMPARE(tasks().count(), stored);
    QCOMPARE(h->requests().size(), 1);
    // The reply of an empty list changes nothing, so give it time to arrive.
    QTest::qWait(50);
    // Clears the read so each test counts only the requests its own actions cause.
    h->clearRequests();
}

void tst_MainWindowTasks::clickAddOK()
{
    PanelHarness::click(h->named(QStringLiteral("newTaskOkButton")));
}

QByteArrayList tst_MainWindowTasks::requestsFrom(quint8 code) const
{
    QByteArrayList found;
    for (const QByteArray &request : h->requests()) {
        // The cast to quint8 keeps codes of 0x80 and above comparable with the unsigned code,
        // since QByteArray::at returns a signed char.
        if (quint8(request.at(0)) == code)
            found << request;
    }
    return found;
}

void tst_MainWindowTasks::open_showsTheOutputsTasksAndCloseEmpties()
{
    // After openTasks(2) the device holds the output 1 task at index 0, so cells 0 and 1 must
    // carry the ids of device tasks 1 and 2.
    openTasks(2);
    const TimedTasks stored = h->device().tasks();
    QCOMPARE(tasks().cell(0)->taskId(), stored.at(1).id);
    QCOMPARE(tasks().cell(1)->taskId(), stored.at(2).id);
    // Only the first two bytes of the cell's command are compared with the output-off request. The
    // second seeded task is the off one because the commands alternate.
    QCOMPARE(tasks().cell(1)->command().left(2), DeviceRequest::outputOff(OutputWithTasks));
    // Cells are stacked one CellHeight apart, so the second cell's top equals one height.
    QCOMPARE(tasks().cell(1)->y(), TaskCell::CellHeight);

    PanelHarness::click(h->named(QStringLiteral("tasksCloseButton")));
    QVERIFY(!shown(h->named(QStringLiteral("tasksPopup"))));
    // Closing the popup empties the list as well as hiding it, so the next opening starts from
    // zero cells.
    QCOMPARE(tasks().count(), 0);
}

void tst_MainWindowTasks::add_data()
{
    QTest::addColumn<int>("weekStyle");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("loop");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDateTime>("start");
    const QString typed = QStringLiteral("2027-03-01 06:45");
    // The typed text is read as UTC, so the expected start is built in UTC from the same fields.
    const QDateTime start(QDate(2027, 3, 1), QTime(6, 45), QTimeZone::utc());
    // weekStyle is the schedule combo's index. The weekdays row (index 2) still expects a Daily
    // repeat, with the reverse command.
    QTest::newRow("daily, on") << 0 << QStringLiteral("newTaskCommand1Radio") << DeviceRequest::outputOn(3)
                               << int(TaskRepeat::Daily) << typed << start;
    QTest::newRow("once, off") << 1 << QStringLiteral("newTaskCommand2Radio") << DeviceRequest::outputOff(3)
                               << int(TaskRepeat::Once) << typed << start;
    QTest::newRow("weekdays, reverse") << 2 << QStringLiteral("newTaskCommand3Radio") << DeviceRequest::outputToggle(3)
                                       << int(TaskRepeat::Daily) << typed << start;
    // Single digits for month, day and hour must parse to the same UTC start as padded ones.
    QTest::newRow("one-digit month, day, hour")
        << 0 << QStringLiteral("newTaskCommand1Radio") << DeviceRequest::outputOn(3) << int(TaskRepeat::Daily)
        << QStringLiteral("2025-3-1 9:05") << QDateTime(QDate(2025, 3, 1), QTime(9, 5), QTimeZone::utc());
    // Typed seconds survive into the stored start; the row's expected time keeps the 30 seconds.
    QTest::newRow("with seconds")
        << 0 << QStringLiteral("newTaskCommand1Radio") << DeviceRequest::outputOn(3) << int(TaskRepeat::Daily)
        << QStringLiteral("2027-03-01 06:45:30") << QDateTime(QDate(2027, 3, 1), QTime(6, 45, 30), QTimeZone::utc());
}

void tst_MainWindowTasks::add()
{
    QFETCH(int, weekStyle);
    QFETCH(QString, radio);
    QFETCH(QByteArray, command);
    QFETCH(int, loop);
    QFETCH(QString, typed);
    QFETCH(QDateTime, start);
    openTasks(1);
    PanelHarness::click(h->named(QStringLiteral("tasksAddButton")));
    QVERIFY(shown(h->named(QStringLiteral("newTaskPopup"))));
    auto *when = qobject_cast<QLineEdit *>(h->named(QStringLiteral("newTaskStartTimeEdit")));
    // The popup proposes a start about two minutes ahead of now. The check below accepts any
    // offered time within 120 seconds of that.
    const QDateTime proposed = QDateTime::currentDateTime().addSecs(120);
    // An unreadable text is an invalid time, whose secsTo is 0.
    const QDateTime offered = QDateTime::fromString(when->text(), QStringLiteral("yyyy-MM-dd HH:mm"));
    QVERIFY2(offered.isValid() && qAbs(offered.secsTo(proposed)) < 120, qPrintable(when->text()));
    when->setText(typed);
    qobject_cast<QComboBox *>(h->named(QStringLiteral("newTaskScheduleCombo")))->setCurrentIndex(weekStyle);
    qobject_cast<QRadioButton *>(h->named(radio))->setChecked(true);

    clickAddOK();
    QVERIFY(!shown(h->named(QStringLiteral("newTaskPopup"))));
    QVERIFY(shown(h->named(QStringLiteral("tasksPopup"))));
    // Two cells: the one seeded task of output 3 plus the new one.
    QTRY_COMPARE(tasks().count(), 2);
    // The clock first, with the computer's time, then the task.
    QCOMPARE(h->requests().size(), 2);
    QCOMPARE(quint8(h->requests().at(0).at(0)), TaskSetTimeCode);
    // After the clock request the simulated clock must be within two seconds of the host's local
    // time.
    QCOMPARE(qAbs(h->device().clock().secsTo(QDateTime::currentDateTime())) <= 2, true);

    // The new task is the device's last. Its command, repeat, start and enabled flag must match
    // the row, and cell 1 must show the same id.
    const TimedTask added = h->device().tasks().last();
    QCOMPARE(added.command.left(2), command);
    QCOMPARE(int(added.repeat), loop);
    QCOMPARE(added.startTime, start);
    QVERIFY(added.enabled);
    TaskCell *cell = tasks().cell(1);
    QCOMPARE(cell->taskId(), added.id);
    QCOMPARE(cell->command().left(2), command);
    QCOMPARE(cell->y(), TaskCell::CellHeight);
}

void tst_MainWindowTasks::add_unreadableStartTimeIsNotSent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("words") << QStringLiteral("soon");
    QTest::newRow("date only") << QStringLiteral("2025-03-01");
    // The last two rows lie just outside the range of start times the window accepts, so they
    // count as unreadable like free text.
    QTest::newRow("before 1970") << QStringLiteral("1969-12-31 23:59");
    QTest::newRow("after 2105") << QStringLiteral("2106-01-01 00:00");
}

// The message comes while the popup is still open, and it stays open with
// the text: neither the clock nor a task is sent.
void tst_MainWindowTasks::add_unreadableStartTimeIsNotSent()
{
    QFETCH(QString, typed);
    // openTasks(0) still stores the task of output 1, which is why the device still holds exactly
    // one task below.
    openTasks(0);
    PanelHarness::click(h->named(QStringLiteral("tasksAddButton")));
    auto *when = qobject_cast<QLineEdit *>(h->named(QStringLiteral("newTaskStartTimeEdit")));
    when->setText(typed);
    clickAddOK();
    QCOMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Inpu time is not a valid data and time!")});
    QVERIFY(shown(h->named(QStringLiteral("newTaskPopup"))));
    QCOMPARE(when->text(), typed);
    // The wait lets any late request arrive before asserting that none went out.
    QTest::qWait(50);
    QVERIFY(h->requests().isEmpty());
    QCOMPARE(h->device().tasks().size(), 1);
    QCOMPARE(tasks().count(), 0);
}

void tst_MainWindowTasks::add_fullList()
{
    // With capacity 3, the one task of output 1 and two of output 3 fill the device, so the add is
    // refused.
    openTasks(2, 3);
    PanelHarness::click(h->named(QStringLiteral("tasksAddButton")));
    clickAddOK();
    QTRY_COMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Task list was full!")});
    // Exactly one request of this code goes out: the window does not retry, and neither list
    // grows.
    QCOMPARE(requestsFrom(0x51).size(), 1);
    QCOMPARE(tasks().count(), 2);
    QCOMPARE(h->device().tasks().size(), 3);
}

void tst_MainWindowTasks::add_refusedClock()
{
    openTasks(0);
    DeviceReplyDecoder *codec = h->window().replyDecoder();
    // A clock answer that does not answer the last request is ignored.
    DeviceRequest::lastSentCode = 0x50;
    // The decoder is called directly, without a request on the wire, so only lastSentCode decides
    // whether the reply counts.
    codec->decode(setTimeReply(false));
    QVERIFY(h->dialogs().messages().isEmpty());

    // With the last code set to the clock request, the same refusal now reaches the user.
    DeviceRequest::lastSentCode = TaskSetTimeCode;
    codec->decode(setTimeReply(false));
    QCOMPARE(h->dialogs().messages(),
             QStringList{QStringLiteral("Failed to set the time, please check your hardware!")});
    QTest::qWait(50);
    // After a refused clock no request of the code counted in add_fullList follows, even after
    // waiting.
    QVERIFY(requestsFrom(0x51).isEmpty());
}

void tst_MainWindowTasks::state_disableAndEnableOnTheReply()
{
    openTasks(2);
    // Cell 1 is the second task of output 3, which is device task 2 because index 0 belongs to
    // output 1.
    TaskCell *cell = tasks().cell(1);
    QVERIFY(cell->isTaskOn());
    QWidget *enable = cell->findChild<QWidget *>(QStringLiteral("taskOnSwitch"));
    PanelHarness::click(enable);
    // The switch does not flip on the click. It follows the device's reply, so right after the
    // click it still shows the old state.
    QVERIFY(cell->isTaskOn());
    QVERIFY(h->waitForRequest(DeviceRequest::setTaskState(cell->taskId(), TaskState::Off)));
    QTRY_VERIFY(!cell->isTaskOn());
    // Device index 2 is the task behind cell 1.
    QCOMPARE(h->device().tasks().at(2).enabled, false);

    PanelHarness::click(enable);
    QTRY_VERIFY(cell->isTaskOn());
    QCOMPARE(h->device().tasks().at(2).enabled, true);
    // Switching one task leaves the other cell's state alone.
    QVERIFY(tasks().cell(0)->isTaskOn());
}

void tst_MainWindowTasks::delete_middleOfThree()
{
    openTasks(3);
    // The ids are read before the delete because the cells shift once the reply arrives.
    const quint8 third = tasks().cell(2)->taskId();
    const quint8 middle = tasks().cell(1)->taskId();
    h->dialogs().answerQuestion(true);
    PanelHarness::click(tasks().cell(1)->findChild<QWidget *>(QStringLiteral("taskDeleteButton")));
    QCOMPARE(h->dialogs().questions(), QStringList{QStringLiteral("Are you sure to remove?")});
    // The question was answered yes, but the cell stays until the device confirms the delete.
    QCOMPARE(tasks().count(), 3);
    QVERIFY(h->waitForRequest(DeviceRequest::setTaskState(middle, TaskState::Deleted)));
    QTRY_COMPARE(tasks().count(), 2);
    TaskCell *moved = tasks().cell(1);
    // The third task moves into row 1, taking the row's position and index.
    QCOMPARE(moved->taskId(), third);
    QCOMPARE(moved->y(), TaskCell::CellHeight);
    QCOMPARE(moved->index(), 1);
    // The device goes from four tasks (one for output 1, three for output 3) to three, with the
    // third task of output 3 now last.
    QCOMPARE(h->device().tasks().size(), 3);
    QCOMPARE(h->device().tasks().last().id, third);
}

void tst_MainWindowTasks::delete_answeredNoSendsNothing()
{
    openTasks(1);
    // The fake dialogs answer the next question No, so the delete stops before any request.
    h->dialogs().answerQuestion(false);
    PanelHarness::click(tasks().cell(0)->findChild<QWidget *>(QStringLiteral("taskDeleteButton")));
    QTest::qWait(50);
    QVERIFY(h->requests().isEmpty());
    QCOMPARE(tasks().count(), 1);
}

QTEST_MAIN(tst_MainWindowTasks)
#include "tst_mainwindow_tasks.moc"
