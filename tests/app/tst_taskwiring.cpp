// The timed tasks of an output through the window, against a simulated
// device with a small task capacity: opening the list, adding (clock first),
// enabling, disabling, deleting, a full list and a refused clock.

#include "PanelHarness.h"

#include "SimDevice.h"
#include "frmMain.h"
#include "untIOTCtrlList.h"
#include "untIOTOutCtrl.h"
#include "untTaskCell.h"
#include "untTaskList.h"
#include "zelGPIOAPI.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimeZone>

#include <memory>

using Api = TZEL_GPIOAPI;

namespace {
// First byte of the clock request. add checks that the first of its two requests starts with it,
// and add_refusedClock sets LastCMD to it so a clock reply counts as an answer.
constexpr Byte TaskSetTimeCode = 0x54;
// Output numbers start at 1, while the panel's output items are indexed from 0; openTasks
// therefore clicks item OutputWithTasks - 1.
constexpr int OutputWithTasks = 3;

// Builds an enabled, daily task for seeding the simulated device directly, without going through
// the window.
TTaskRcd storedTask(const QByteArray &command, const QDateTime &start)
{
    TTaskRcd task;
    task.Enable = true;
    task.LoopStyle = TASK_LOOP_DAY;
    task.StartTime = start;
    task.CMD = command;
    task.Week = {true, false, true, false, true, false, true};
    return task;
}

// Accepts null and tests isHidden rather than isVisible, so a widget that was not hidden itself
// counts as shown even while an ancestor is hidden.
bool shown(const QWidget *w)
{
    return w && !w->isHidden();
}

// Canned replies to the clock request; only the refusing form is fed, by add_refusedClock.
QByteArray setTimeReply(bool ok)
{
    return QByteArray::fromHex(ok ? "d40100000000" : "d40000000000");
}
} // namespace

// Each test builds a fresh harness through openTasks, and cleanup releases it after every test
// function.
class tst_TaskWiring : public QObject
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
    // Takes the first task list found in the window and dereferences it, so the window must hold
    // one.
    TZEL_IOTTaskList &tasks() const { return *h->window().findChild<TZEL_IOTTaskList *>(); }
    void clickAddOK();
    // Filters the recorded requests by their first byte; each recorded request must have at least
    // one byte.
    QByteArrayList requestsFrom(Byte code) const;

    std::unique_ptr<PanelHarness> h;
};

void tst_TaskWiring::cleanup()
{
    h.reset();
}

// The device first gets one task for output 1, then `stored` tasks for output 3. With
// openTasks(2), the device holds that output-1 task plus two output-3 tasks one and two hours
// after base, and the list shows only the two.
void tst_TaskWiring::openTasks(int stored, int capacity)
{
    SimDeviceConfig config;
    config.taskCapacity = capacity;
    h = std::make_unique<PanelHarness>(config);
    const QDateTime base(QDate(2026, 12, 24), QTime(7, 30));
    h->device().handleRequest(Api::Task_Set_Add(storedTask(Api::Out_Set_ON(1), base)));
    for (int i = 0; i < stored; ++i) {
        // Even i stores ON and odd i stores OFF, so the second task of the output is always an
        // OFF.
        const QByteArray command = i % 2 ? Api::Out_Set_OFF(OutputWithTasks) : Api::Out_Set_ON(OutputWithTasks);
        h->device().handleRequest(
            Api::Task_Set_Add(storedTask(command, base.addSecs(3600 * (i + 1)))));
    }
    // Requests are cleared after selecting the device, so the count that follows sees only what
    // opening the list sends.
    QVERIFY(h->selectDevice());
    h->clearRequests();
    PanelHarness::click(PanelHarness::part(h->panel().OutItems(OutputWithTasks - 1), "Tmg_Task"));
    QVERIFY(shown(h->named(QStringLiteral("rctngl_Pop_Task"))));
    QVERIFY(h->waitForRequest(Api::Task_Get_List(OutputWithTasks)));
    QTRY_COMPARE(tasks().Count(), stored);
    // Opening the list sends exactly one request, the list query for the output.
    QCOMPARE(h->requests().size(), 1);
    // The reply of an empty list changes nothing, so give it time to arrive.
    QTest::qWait(50);
    h->clearRequests();
}

void tst_TaskWiring::clickAddOK()
{
    PanelHarness::click(h->named(QStringLiteral("img_PopTaskAdd_OK")));
}

QByteArrayList tst_TaskWiring::requestsFrom(Byte code) const
{
    QByteArrayList found;
    for (const QByteArray &request : h->requests()) {
        if (Byte(request.at(0)) == code)
            found << request;
    }
    return found;
}

// Device entries 1 and 2 are compared because entry 0 belongs to output 1, which this list leaves
// out. The second cell sits one cell height below the first.
void tst_TaskWiring::open_showsTheOutputsTasksAndCloseEmpties()
{
    openTasks(2);
    const TTaskRcds stored = h->device().tasks();
    QCOMPARE(tasks().CellItems(0)->TaskID(), stored.at(1).ID);
    QCOMPARE(tasks().CellItems(1)->TaskID(), stored.at(2).ID);
    QCOMPARE(tasks().CellItems(1)->CMD().left(2), Api::Out_Set_OFF(OutputWithTasks));
    QCOMPARE(tasks().CellItems(1)->y(), TZEL_IOTTaskCell::CellHeight);

    // Cancelling both hides the popup and empties the list, leaving no cells.
    PanelHarness::click(h->named(QStringLiteral("img_PopTask_Cancel")));
    QVERIFY(!shown(h->named(QStringLiteral("rctngl_Pop_Task"))));
    QCOMPARE(tasks().Count(), 0);
}

// weekStyle is the combo index; in these rows, index 1 gives a one-time task and the others daily
// tasks. The expected starts are in UTC, so the typed text must be stored as UTC. The last rows
// cover one-digit fields and an added seconds part.
void tst_TaskWiring::add_data()
{
    QTest::addColumn<int>("weekStyle");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("loop");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDateTime>("start");
    const QString typed = QStringLiteral("2027-03-01 06:45");
    const QDateTime start(QDate(2027, 3, 1), QTime(6, 45), QTimeZone::utc());
    QTest::newRow("daily, on") << 0 << QStringLiteral("rb_PopTaskAdd_Ctrl1") << Api::Out_Set_ON(3)
                               << int(TASK_LOOP_DAY) << typed << start;
    QTest::newRow("once, off") << 1 << QStringLiteral("rb_PopTaskAdd_Ctrl2") << Api::Out_Set_OFF(3)
                               << int(TASK_LOOP_ONE) << typed << start;
    QTest::newRow("weekdays, reverse") << 2 << QStringLiteral("rb_PopTaskAdd_Ctrl3") << Api::Out_Set_NOT(3)
                                       << int(TASK_LOOP_DAY) << typed << start;
    QTest::newRow("one-digit month, day, hour")
        << 0 << QStringLiteral("rb_PopTaskAdd_Ctrl1") << Api::Out_Set_ON(3) << int(TASK_LOOP_DAY)
        << QStringLiteral("2025-3-1 9:05") << QDateTime(QDate(2025, 3, 1), QTime(9, 5), QTimeZone::utc());
    QTest::newRow("with seconds")
        << 0 << QStringLiteral("rb_PopTaskAdd_Ctrl1") << Api::Out_Set_ON(3) << int(TASK_LOOP_DAY)
        << QStringLiteral("2027-03-01 06:45:30") << QDateTime(QDate(2027, 3, 1), QTime(6, 45, 30), QTimeZone::utc());
}

void tst_TaskWiring::add()
{
    QFETCH(int, weekStyle);
    QFETCH(QString, radio);
    QFETCH(QByteArray, command);
    QFETCH(int, loop);
    QFETCH(QString, typed);
    QFETCH(QDateTime, start);
    // One stored task, so the new task becomes the second cell and the list's count goes from 1 to
    // 2.
    openTasks(1);
    PanelHarness::click(h->named(QStringLiteral("img_PopTask_Add")));
    QVERIFY(shown(h->named(QStringLiteral("rctngl_Pop_TaskAdd"))));
    auto *when = qobject_cast<QLineEdit *>(h->named(QStringLiteral("edt_PopTaskAdd_DateTime")));
    const QDateTime proposed = QDateTime::currentDateTime().addSecs(120);
    // An unreadable text is an invalid time, whose secsTo is 0.
    const QDateTime offered = QDateTime::fromString(when->text(), QStringLiteral("yyyy-MM-dd HH:mm"));
    // The popup must offer a start about two minutes ahead: a time readable to the minute, within
    // 120 s of now plus 120 s.
    QVERIFY2(offered.isValid() && qAbs(offered.secsTo(proposed)) < 120, qPrintable(when->text()));
    when->setText(typed);
    qobject_cast<QComboBox *>(h->named(QStringLiteral("cbb_PopTaskAdd_WeekStyle")))->setCurrentIndex(weekStyle);
    qobject_cast<QRadioButton *>(h->named(radio))->setChecked(true);

    clickAddOK();
    QVERIFY(!shown(h->named(QStringLiteral("rctngl_Pop_TaskAdd"))));
    QVERIFY(shown(h->named(QStringLiteral("rctngl_Pop_Task"))));
    QTRY_COMPARE(tasks().Count(), 2);
    // The clock first, with the computer's time, then the task.
    QCOMPARE(h->requests().size(), 2);
    QCOMPARE(Byte(h->requests().at(0).at(0)), TaskSetTimeCode);
    // The device's clock must be within 2 s of the computer's, showing the clock request carried
    // the current time.
    QCOMPARE(qAbs(h->device().clock().secsTo(QDateTime::currentDateTime())) <= 2, true);

    // The device appends, so the added task is its last entry. Only the first two bytes of the
    // command are compared.
    const TTaskRcd added = h->device().tasks().last();
    QCOMPARE(added.CMD.left(2), command);
    QCOMPARE(int(added.LoopStyle), loop);
    QCOMPARE(added.StartTime, start);
    QVERIFY(added.Enable);
    TZEL_IOTTaskCell *cell = tasks().CellItems(1);
    QCOMPARE(cell->TaskID(), added.ID);
    QCOMPARE(cell->CMD().left(2), command);
    QCOMPARE(cell->y(), TZEL_IOTTaskCell::CellHeight);
}

// The rows cover words, a date without a time, and years just past each end, as the row names give
// them.
void tst_TaskWiring::add_unreadableStartTimeIsNotSent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("words") << QStringLiteral("soon");
    QTest::newRow("date only") << QStringLiteral("2025-03-01");
    QTest::newRow("before 1970") << QStringLiteral("1969-12-31 23:59");
    QTest::newRow("after 2105") << QStringLiteral("2106-01-01 00:00");
}

// The message comes while the popup is still open, and it stays open with
// the text: neither the clock nor a task is sent.
void tst_TaskWiring::add_unreadableStartTimeIsNotSent()
{
    QFETCH(QString, typed);
    openTasks(0);
    PanelHarness::click(h->named(QStringLiteral("img_PopTask_Add")));
    auto *when = qobject_cast<QLineEdit *>(h->named(QStringLiteral("edt_PopTaskAdd_DateTime")));
    when->setText(typed);
    clickAddOK();
    QCOMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Inpu time is not a valid data and time!")});
    QVERIFY(shown(h->named(QStringLiteral("rctngl_Pop_TaskAdd"))));
    QCOMPARE(when->text(), typed);
    // The 50 ms wait gives any late request time to be recorded before checking that none was
    // sent.
    QTest::qWait(50);
    QVERIFY(h->requests().isEmpty());
    // Only output 1's seeded task remains on the device.
    QCOMPARE(h->device().tasks().size(), 1);
    QCOMPARE(tasks().Count(), 0);
}

void tst_TaskWiring::add_fullList()
{
    // With a capacity of 3, the device already holds three tasks: one for output 1 and two for
    // output 3.
    openTasks(2, 3);
    PanelHarness::click(h->named(QStringLiteral("img_PopTask_Add")));
    clickAddOK();
    QTRY_COMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Task list was full!")});
    // A single request with first byte 0x51 is expected, and the device's refusal leaves both the
    // list and the device unchanged.
    QCOMPARE(requestsFrom(0x51).size(), 1);
    QCOMPARE(tasks().Count(), 2);
    QCOMPARE(h->device().tasks().size(), 3);
}

void tst_TaskWiring::add_refusedClock()
{
    openTasks(0);
    TZEL_GPIOAPI *codec = h->window().codec();
    // A clock answer that does not answer the last request is ignored.
    LastCMD = 0x50;
    codec->ReceiveData(setTimeReply(false));
    QVERIFY(h->dialogs().messages().isEmpty());

    // With the clock request as the last command, the same reply is now taken as a refusal and
    // reported.
    LastCMD = TaskSetTimeCode;
    codec->ReceiveData(setTimeReply(false));
    QCOMPARE(h->dialogs().messages(),
             QStringList{QStringLiteral("Failed to set the time, please check your hardware!")});
    QTest::qWait(50);
    // After the refusal, no request with first byte 0x51 follows.
    QVERIFY(requestsFrom(0x51).isEmpty());
}

void tst_TaskWiring::state_disableAndEnableOnTheReply()
{
    openTasks(2);
    // Cell 1 is the second output-3 task, which is device entry 2.
    TZEL_IOTTaskCell *cell = tasks().CellItems(1);
    QVERIFY(cell->isON());
    QWidget *enable = cell->findChild<QWidget *>(QStringLiteral("swh_TaskCell_State"));
    PanelHarness::click(enable);
    // Clicking changes nothing at once; the cell switches only when the device's reply to the
    // state request arrives.
    QVERIFY(cell->isON());
    QVERIFY(h->waitForRequest(Api::Task_Set_State(cell->TaskID(), TASK_STATE_OFF)));
    QTRY_VERIFY(!cell->isON());
    QCOMPARE(h->device().tasks().at(2).Enable, false);

    PanelHarness::click(enable);
    QTRY_VERIFY(cell->isON());
    QCOMPARE(h->device().tasks().at(2).Enable, true);
    // The first cell keeps its own state throughout.
    QVERIFY(tasks().CellItems(0)->isON());
}

void tst_TaskWiring::delete_middleOfThree()
{
    openTasks(3);
    const Byte third = tasks().CellItems(2)->TaskID();
    const Byte middle = tasks().CellItems(1)->TaskID();
    // The confirmation's answer is set before the click that asks it.
    h->dialogs().answerQuestion(true);
    PanelHarness::click(tasks().CellItems(1)->findChild<QWidget *>(QStringLiteral("btn_TaskCell_Del")));
    QCOMPARE(h->dialogs().questions(), QStringList{QStringLiteral("Are you sure to remove?")});
    // The cell stays until the device replies to the delete request; then the third cell moves up
    // to index 1 at one cell height.
    QCOMPARE(tasks().Count(), 3);
    QVERIFY(h->waitForRequest(Api::Task_Set_State(middle, TASK_STATE_DEL)));
    QTRY_COMPARE(tasks().Count(), 2);
    TZEL_IOTTaskCell *moved = tasks().CellItems(1);
    QCOMPARE(moved->TaskID(), third);
    QCOMPARE(moved->y(), TZEL_IOTTaskCell::CellHeight);
    QCOMPARE(moved->Index(), 1);
    // Four tasks were seeded, so three remain, with the former third cell's task now last.
    QCOMPARE(h->device().tasks().size(), 3);
    QCOMPARE(h->device().tasks().last().ID, third);
}

void tst_TaskWiring::delete_answeredNoSendsNothing()
{
    openTasks(1);
    // Answering no to the confirmation must send no request and keep the cell.
    h->dialogs().answerQuestion(false);
    PanelHarness::click(tasks().CellItems(0)->findChild<QWidget *>(QStringLiteral("btn_TaskCell_Del")));
    QTest::qWait(50);
    QVERIFY(h->requests().isEmpty());
    QCOMPARE(tasks().Count(), 1);
}

QTEST_MAIN(tst_TaskWiring)
#include "tst_taskwiring.moc"
