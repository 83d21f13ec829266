// The timed tasks: the task-add form (week style and day switches in step,
// the command, the start time and what stays between openings), taskFromForm,
// the cells and their clicks, and the list's placing and state replies.

#include "DeviceRecords.h"
#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "FakeDialogs.h"
#include "ImageSwitch.h"
#include "Language.h"
#include "NewTaskForm.h"
#include "Skin.h"
#include "TaskCell.h"
#include "TaskInput.h"
#include "TaskList.h"
#include "Wire.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// The task popup's body and the task-add popup's body, side by side in one
// shown window, with the list built on them and the dialogs scripted.
struct Fixture {
    // Declared first, so it is built before the widgets and destroyed after them. Any dialog shown
    // while the window is torn down still reaches the fake, and its end-of-test checks see
    // everything.
    FakeDialogs dialogs;
    QWidget window;
    // Both bodies are children of window, which deletes them with itself.
    QWidget *taskBack = new QWidget(&window);
    QWidget *addBack = new QWidget(&window);
    TaskList *list;
    NewTaskForm *form;

    Fixture()
    {
        window.resize(1100, 400);
        taskBack->setGeometry(0, 0, 600, 370);
        addBack->setGeometry(620, 0, 420, 250);
        // The form comes from the list, so tests reach its controls by object name through window
        // rather than through the form's API.
        list = new TaskList(taskBack, addBack);
        form = list->newTaskForm();
        window.show();
        // Mouse clicks in the tests need an exposed window. qFatal ends the whole test program
        // instead of returning from a constructor.
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the test window was not shown");
    }

    template <typename T> T *control(const QString &name) const
    {
        // findChild searches the whole tree under window by default, so controls of both bodies
        // are found.
        T *found = window.findChild<T *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    QComboBox *weekStyle() const { return control<QComboBox>(u"newTaskScheduleCombo"_s); }
    QLineEdit *startEdit() const { return control<QLineEdit>(u"newTaskStartTimeEdit"_s); }
    QRadioButton *command(int n) const
    {
        return control<QRadioButton>(u"newTaskCommand%1Radio"_s.arg(n));
    }
    // On the button's indicator: the empty width beside its text is no target.
    void choose(int n) const
    {
        QRadioButton *radio = command(n);
        // x = 8 falls on the indicator, and y is the vertical middle of the button.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    }
    // With no position given, the click lands on the switch's centre.
    void clickDay(int d) const { QTest::mouseClick(form->daySwitch(d), Qt::LeftButton); }

    // The form's day switches as "1" (on) and "0", Sunday first.
    QString days() const
    {
        QString pattern;
        // One character per day, index 0 to 6. For example, the Weekdays style reads "0111110".
        for (int d = 0; d < 7; ++d)
            pattern += form->daySwitch(d)->isOn() ? u'1' : u'0';
        return pattern;
    }
};

// Turns a "0"/"1" pattern into WeekDays. The pattern needs at least as many characters as WeekDays
// has days; any character other than '1' counts as off.
WeekDays week(const QString &pattern)
{
    // Value-initialised, so every day starts off.
    WeekDays result{};
    for (std::size_t d = 0; d < result.size(); ++d)
        result.at(d) = pattern.at(static_cast<qsizetype>(d)) == u'1';
    return result;
}

// The default command bytes show as "Turn ON" in cellShowsTask. Judging by addTaskCommand, the
// second byte is the output, so this is output 1.
TimedTask task(quint8 id, bool enabled, const QByteArray &cmd = QByteArray("\x02\x01", 2))
{
    TimedTask rcd;
    rcd.id = id;
    rcd.enabled = enabled;
    // A local time without a zone; cellShowsTask reads it back as "2026-12-24 18:05".
    rcd.startTime = QDateTime(QDate(2026, 12, 24), QTime(18, 5));
    rcd.command = cmd;
    // Monday and Friday, Sunday being index 0.
    rcd.weekDays = week(u"0100010"_s);
    return rcd;
}

QString cellDays(const TaskCell *cell)
{
    QString pattern;
    for (int d = 0; d < 7; ++d)
        pattern += cell->findChild<ImageSwitch *>(u"taskDay%1Switch"_s.arg(d))->isOn() ? u'1' : u'0';
    return pattern;
}

QString cellText(const TaskCell *cell, const QString &name)
{
    return cell->findChild<QLabel *>(name)->text();
}

ImageSwitch *enableSwitch(const TaskCell *cell)
{
    return cell->findChild<ImageSwitch *>(u"taskOnSwitch"_s);
}

bool showing(const ImageSwitch *swh, const QString &picture)
{
    // Compares pixels, not pixmap identity; false when the switch shows no picture.
    return !swh->picture().isNull() && swh->picture().toImage() == Skin::pixmap(picture).toImage();
}

QString listIds(const TaskList &list)
{
    QStringList result;
    for (int p = 0; p < list.count(); ++p)
        result << QString::number(list.cell(p)->taskId());
    // Cell IDs in list order, e.g. "10,12" once the middle of 10, 11, 12 is removed.
    return result.join(u',');
}

QString listEnabled(const TaskList &list)
{
    QString result;
    // One character per cell, "1" for a task that is on.
    for (int p = 0; p < list.count(); ++p)
        result += list.cell(p)->isTaskOn() ? u'1' : u'0';
    return result;
}

} // namespace

// Each data-driven slot is paired with a _data slot of the same name, which QTest runs first to
// build its rows.
class tst_Tasks : public QObject {
    Q_OBJECT
private slots:
    void weekStyleSetsDays_data();
    void weekStyleSetsDays();
    void daySwitchesSetWeekStyle_data();
    void daySwitchesSetWeekStyle();
    void addTaskCommand_data();
    void addTaskCommand();
    void addTaskLoopStyle_data();
    void addTaskLoopStyle();
    void unreadableStartTimeSendsNoTask_data();
    void unreadableStartTimeSendsNoTask();
    void readableStartTime_data();
    void readableStartTime();
    void summerTimeGap_data();
    void summerTimeGap();
    void openingKeepsChoicesAndResetsStartTime();
    void calendarPickSetsStartTime();
    void cellShowsTask();
    void cellCommandText_data();
    void cellCommandText();
    void cellsStackAndDeleteClosesGap();
    void loadTasks_data();
    void loadTasks();
    void taskIDStateChangesFirstMatch_data();
    void taskIDStateChangesFirstMatch();
    void enableSwitchClickAsksDeviceWithoutSwitching_data();
    void enableSwitchClickAsksDeviceWithoutSwitching();
    void deleteButtonAsksFirst_data();
    void deleteButtonAsksFirst();
    void textsFollowTheLanguage();
};

void tst_Tasks::weekStyleSetsDays_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("days");

    // Each row's before differs from chosen, so the second setCurrentIndex is a real change. The
    // Custom row starts from Weekends to show that its days "1000001" stay as they were.
    QTest::newRow("Once") << int(NewTaskForm::Everyday) << int(NewTaskForm::Once) << u"0000000"_s;
    QTest::newRow("Everyday") << int(NewTaskForm::Once) << int(NewTaskForm::Everyday) << u"1111111"_s;
    QTest::newRow("Weekdays") << int(NewTaskForm::Everyday) << int(NewTaskForm::Weekdays) << u"0111110"_s;
    QTest::newRow("Weekends") << int(NewTaskForm::Everyday) << int(NewTaskForm::Weekends) << u"1000001"_s;
    QTest::newRow("Custom keeps the days") << int(NewTaskForm::Weekends) << int(NewTaskForm::Custom)
                                           << u"1000001"_s;
}

void tst_Tasks::weekStyleSetsDays()
{
    QFETCH(int, before);
    QFETCH(int, chosen);
    QFETCH(QString, days);
    Fixture f;
    // Selecting before first guarantees that choosing chosen changes the index, because QComboBox
    // emits nothing when the index is already current.
    f.weekStyle()->setCurrentIndex(before);
    f.weekStyle()->setCurrentIndex(chosen);
    QCOMPARE(f.days(), days);
}

void tst_Tasks::daySwitchesSetWeekStyle_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("days");
    QTest::addColumn<int>("style");

    // The clicks toggle days in order, and style is what the combo must show afterwards. For
    // example, Everyday with Sunday and Saturday clicked off leaves "0111110", which is Weekdays.
    QTest::newRow("all on, SU off") << int(NewTaskForm::Everyday) << QList<int>{0} << u"0111111"_s
                                    << int(NewTaskForm::Custom);
    QTest::newRow("all on, SU and SA off") << int(NewTaskForm::Everyday) << QList<int>{0, 6}
                                           << u"0111110"_s << int(NewTaskForm::Weekdays);
    // Clicking 6 then 0 passes through "1111110", which is Custom, before reaching "1111111" and
    // Everyday.
    QTest::newRow("weekdays, SU and SA on") << int(NewTaskForm::Weekdays) << QList<int>{6, 0}
                                            << u"1111111"_s << int(NewTaskForm::Everyday);
    QTest::newRow("none, SU and SA on") << int(NewTaskForm::Once) << QList<int>{0, 6} << u"1000001"_s
                                        << int(NewTaskForm::Weekends);
    QTest::newRow("weekends, both off") << int(NewTaskForm::Weekends) << QList<int>{0, 6}
                                        << u"0000000"_s << int(NewTaskForm::Once);
    QTest::newRow("weekends, MO on") << int(NewTaskForm::Weekends) << QList<int>{1} << u"1100001"_s
                                     << int(NewTaskForm::Custom);
    QTest::newRow("weekdays, WE off") << int(NewTaskForm::Weekdays) << QList<int>{3} << u"0110110"_s
                                      << int(NewTaskForm::Custom);
    QTest::newRow("none, one day on") << int(NewTaskForm::Once) << QList<int>{4} << u"0000100"_s
                                      << int(NewTaskForm::Custom);
}

void tst_Tasks::daySwitchesSetWeekStyle()
{
    QFETCH(int, start);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, days);
    QFETCH(int, style);
    Fixture f;
    f.weekStyle()->setCurrentIndex(start);
    // The clicks are real mouse clicks on the switches, so the form's own reaction to them is what
    // the row checks.
    for (int d : clicks)
        f.clickDay(d);
    QCOMPARE(f.days(), days);
    QCOMPARE(f.weekStyle()->currentIndex(), style);
}

void tst_Tasks::addTaskCommand_data()
{
    QTest::addColumn<int>("radio");
    QTest::addColumn<QByteArray>("cmd");
    QTest::addColumn<QString>("text");

    // Radio n decides the first byte: 1 gives 2 (ON), 2 gives 1 (OFF) and 3 gives 3 (Reverse). The
    // second byte, 3, is the output passed to taskFromForm below.
    QTest::newRow("Turn ON") << 1 << QByteArray("\x02\x03", 2) << u"Turn ON"_s;
    QTest::newRow("Turn OFF") << 2 << QByteArray("\x01\x03", 2) << u"Turn OFF"_s;
    QTest::newRow("Turn Reverse") << 3 << QByteArray("\x03\x03", 2) << u"Turn Reverse"_s;
}

// The record for output 3 as it leaves for the device, and the cell it makes.
void tst_Tasks::addTaskCommand()
{
    QFETCH(int, radio);
    QFETCH(QByteArray, cmd);
    QFETCH(QString, text);
    Fixture f;
    f.choose(radio);
    f.startEdit()->setText(u"2027-03-04 05:06"_s);

    TimedTask supplied;
    supplied.id = 42;  // not the form's: kept
    // The second argument supplies a record whose fields the form does not set, such as the ID.
    const std::optional<TimedTask> added = f.list->taskFromForm(3, supplied);

    QVERIFY(added);
    QCOMPARE(added->command, cmd);
    QCOMPARE(added->id, quint8(42));
    QVERIFY(added->enabled);
    // The start text is taken as wall time in UTC, not as local time.
    QCOMPARE(added->startTime, QDateTime(QDate(2027, 3, 4), QTime(5, 6), QTimeZone::utc()));
    // A readable form shows no dialog. shown() also marks the record as seen for the destructor.
    QVERIFY(f.dialogs.shown().isEmpty());
    TaskCell *cell = f.list->appendTask(*added);
    QCOMPARE(cellText(cell, u"taskCommandLabel"_s), text);
}

void tst_Tasks::addTaskLoopStyle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("days");
    QTest::addColumn<int>("loop");

    // Once is chosen only when every day is off. Any day on gives Daily, even Weekends or a single
    // day. Two clicks on day 5 return to no days, and so to Once.
    QTest::newRow("Once") << int(NewTaskForm::Once) << QList<int>{} << u"0000000"_s
                          << int(TaskRepeat::Once);
    QTest::newRow("Everyday") << int(NewTaskForm::Everyday) << QList<int>{} << u"1111111"_s
                              << int(TaskRepeat::Daily);
    QTest::newRow("Weekends") << int(NewTaskForm::Weekends) << QList<int>{} << u"1000001"_s
                              << int(TaskRepeat::Daily);
    QTest::newRow("one day") << int(NewTaskForm::Once) << QList<int>{5} << u"0000010"_s
                             << int(TaskRepeat::Daily);
    QTest::newRow("last day off") << int(NewTaskForm::Once) << QList<int>{5, 5} << u"0000000"_s
                                  << int(TaskRepeat::Once);
}

void tst_Tasks::addTaskLoopStyle()
{
    QFETCH(int, style);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, days);
    QFETCH(int, loop);
    Fixture f;
    // Gives the form a readable start time, so that taskFromForm returns a task and only the days
    // and repeat are under test.
    f.form->resetStartTime();
    f.weekStyle()->setCurrentIndex(style);
    for (int d : clicks)
        f.clickDay(d);

    const std::optional<TimedTask> added = f.list->taskFromForm(1);
    QVERIFY(added);
    QCOMPARE(added->weekDays, week(days));
    QCOMPARE(int(added->repeat), loop);
}

void tst_Tasks::unreadableStartTimeSendsNoTask_data()
{
    QTest::addColumn<QString>("text");

    // Each row must make taskFromForm refuse. 1970 and 2105 are the inclusive year bounds, as the
    // readable rows show.
    QTest::newRow("empty") << QString();
    QTest::newRow("month 13") << u"2026-13-01 10:00"_s;
    QTest::newRow("30 February") << u"2026-02-30 10:00"_s;
    QTest::newRow("hour 24") << u"2026-12-12 24:00"_s;
    QTest::newRow("second 60") << u"2026-12-12 10:00:60"_s;
    QTest::newRow("one-digit minute") << u"2026-12-12 10:5"_s;
    QTest::newRow("other order") << u"12/12/2026 10:00"_s;
    QTest::newRow("date only") << u"2026-12-12"_s;
    QTest::newRow("before 1970") << u"1969-12-31 23:59"_s;
    QTest::newRow("after 2105") << u"2106-01-01 00:00"_s;
}

void tst_Tasks::readableStartTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("start");
    // UTC wall time, the zone in which readStartTime and taskFromForm return the start.
    const auto wall = [](int y, int mo, int d, int h, int mi, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
    };
    QTest::newRow("as proposed") << u"2026-12-12 10:00"_s << wall(2026, 12, 12, 10, 0);
    QTest::newRow("one-digit fields") << u"2025-3-1 9:05"_s << wall(2025, 3, 1, 9, 5);
    // Spaces around the text are ignored and seconds are optional.
    QTest::newRow("seconds") << u" 2026-12-12 10:00:59 "_s << wall(2026, 12, 12, 10, 0, 59);
    QTest::newRow("first year") << u"1970-01-01 00:00"_s << wall(1970, 1, 1, 0, 0);
    QTest::newRow("last year") << u"2105-12-31 23:59"_s << wall(2105, 12, 31, 23, 59);
}

void tst_Tasks::readableStartTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, start);
    // Comparing optionals also fails when readStartTime returns nullopt.
    QCOMPARE(TaskInput::readStartTime(text), std::optional<QDateTime>(start));
}

// An hour the local zone skips at the change to summer time is an ordinary
// device time: the cell shows it and the form takes it, in any zone.
void tst_Tasks::summerTimeGap_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::newRow("Berlin") << QByteArray("Europe/Berlin") << u"2027-03-28 02:30"_s;
    QTest::newRow("New York") << QByteArray("America/New_York") << u"2027-03-14 02:30"_s;
}

void tst_Tasks::summerTimeGap()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    // Both the old value and whether TZ was set are kept, so the guard restores the environment on
    // every exit, including a failed QCOMPARE's early return. tzset makes the C library read TZ
    // again.
    const QByteArray savedZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", savedZone);
        else
            qunsetenv("TZ");
        tzset();
    });
    qputenv("TZ", zone);
    tzset();
    // Checks the row's premise: in this zone the local clock skips that time, so the test proves
    // something only if a local-time parse fails here.
    QVERIFY(!QDateTime::fromString(text, u"yyyy-MM-dd HH:mm"_s).isValid()); // skipped locally

    Fixture f;
    f.startEdit()->setText(text);
    const std::optional<TimedTask> added = f.list->taskFromForm(1);
    QVERIFY(added);
    QVERIFY(f.dialogs.shown().isEmpty());
    // The wire value is the seconds since the epoch of the same wall time taken as UTC. For
    // example, 2027-03-28 02:30 encodes as that UTC instant, untouched by the gap.
    const quint32 value = Wire::encodeTime(added->startTime);
    const QDate day = QDate::fromString(text.left(10), u"yyyy-MM-dd"_s);
    QCOMPARE(value, quint32(QDateTime(day, QTime(2, 30), QTimeZone::utc()).toSecsSinceEpoch()));

    TimedTask stored = *added;
    // A decode of the wire value, as from the device, must still show the typed text.
    stored.startTime = Wire::decodeTime(value);
    TaskCell *cell = f.list->appendTask(stored);
    QCOMPARE(cellText(cell, u"taskStartTimeLabel"_s), text);
}

void tst_Tasks::unreadableStartTimeSendsNoTask()
{
    QFETCH(QString, text);
    Fixture f;
    f.startEdit()->setText(text);

    QVERIFY(!f.list->taskFromForm(1));
    // Exactly one message, worded as the user sees it. messages() also marks it seen, so the
    // fake's destructor does not fail.
    QCOMPARE(f.dialogs.messages(), QStringList{u"Inpu time is not a valid data and time!"_s});
}

void tst_Tasks::openingKeepsChoicesAndResetsStartTime()
{
    Fixture f;
    // The choices at start.
    QCOMPARE(f.weekStyle()->currentIndex(), int(NewTaskForm::Everyday));
    QCOMPARE(f.days(), u"1111111"_s);
    QVERIFY(f.command(1)->isChecked());

    // Weekends with Wednesday clicked on gives "1001001", a Custom pattern.
    f.weekStyle()->setCurrentIndex(NewTaskForm::Weekends);
    f.clickDay(3);
    f.choose(3);
    f.startEdit()->setText(u"2020-01-01 00:00"_s);

    // Both bounds sit two minutes ahead of now, where resetStartTime puts the proposed start. The
    // check accepts either minute, in case the clock turns a minute during the call.
    const QDateTime before = QDateTime::currentDateTime().addSecs(120);
    f.form->resetStartTime();
    const QDateTime after = QDateTime::currentDateTime().addSecs(120);

    // Read back at minute precision: the text is one of the minutes between.
    const QStringList possible = {before.toString(u"yyyy-MM-dd HH:mm"_s),
                                  after.toString(u"yyyy-MM-dd HH:mm"_s)};
    QVERIFY2(possible.contains(f.startEdit()->text()), qPrintable(f.startEdit()->text()));
    // Only the start time is reset; style, days and command stay.
    QCOMPARE(f.weekStyle()->currentIndex(), int(NewTaskForm::Custom));
    QCOMPARE(f.days(), u"1001001"_s);
    QVERIFY(f.command(3)->isChecked());
    // Command 3 on output 1 yields the same bytes as DeviceRequest::outputToggle(1).
    QCOMPARE(f.list->taskFromForm(1)->command, DeviceRequest::outputToggle(1));
}

void tst_Tasks::calendarPickSetsStartTime()
{
    Fixture f;
    f.startEdit()->setText(u"2027-01-10 09:30"_s);
    auto *popup = f.control<QWidget>(u"newTaskCalendarPopup"_s);
    auto *calendar = f.control<QCalendarWidget>(u"newTaskCalendar"_s);
    // The calendar popup stays hidden until its button is clicked.
    QVERIFY(!popup->isVisible());

    QTest::mouseClick(f.control<QToolButton>(u"newTaskCalendarButton"_s), Qt::LeftButton);
    QVERIFY(popup->isVisible());
    // The calendar opens on the date in the edit.
    QCOMPARE(calendar->selectedDate(), QDate(2027, 1, 10));

    // The signal is emitted directly instead of clicking a calendar cell. The picked date replaces
    // the whole text, and the time of day becomes 00:02, not 09:30.
    emit calendar->clicked(QDate(2027, 1, 15));
    QCOMPARE(f.startEdit()->text(), u"2027-01-15 00:02"_s);
    QVERIFY(!popup->isVisible());
}

void tst_Tasks::cellShowsTask()
{
    Fixture f;
    TaskCell *cell = f.list->appendTask(task(9, true));

    QCOMPARE(cell->taskId(), quint8(9));
    QCOMPARE(cellText(cell, u"taskStartTimeLabel"_s), u"2026-12-24 18:05"_s);
    QCOMPARE(cellDays(cell), u"0100010"_s);
    QCOMPARE(cellText(cell, u"taskCommandLabel"_s), u"Turn ON"_s);
    QVERIFY(cell->isTaskOn());
    QVERIFY(showing(enableSwitch(cell), u"Alarm_ON"_s));
    // The days are shown only.
    QTest::mouseClick(cell->findChild<ImageSwitch *>(u"taskDay0Switch"_s), Qt::LeftButton);
    QCOMPARE(cellDays(cell), u"0100010"_s);

    // setTaskOn changes the switch picture as well as the state.
    cell->setTaskOn(false);
    QVERIFY(showing(enableSwitch(cell), u"Alarm_OFF"_s));
}

void tst_Tasks::cellCommandText_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("then");
    QTest::addColumn<QString>("text");

    // on is ON for output 5. An unknown first byte (4) or empty bytes keep the shown text, though
    // command() still returns the new bytes. An unknown first command shows no text.
    const QByteArray on("\x02\x05", 2);
    QTest::newRow("OFF") << on << QByteArray("\x01\x05", 2) << u"Turn OFF"_s;
    QTest::newRow("Reverse") << on << QByteArray("\x03\x05", 2) << u"Turn Reverse"_s;
    QTest::newRow("unknown byte keeps the text") << on << QByteArray("\x04\x05", 2) << u"Turn ON"_s;
    QTest::newRow("empty keeps the text") << on << QByteArray() << u"Turn ON"_s;
    QTest::newRow("unknown at first") << QByteArray("\x09", 1) << QByteArray("\x00", 1) << QString();
}

void tst_Tasks::cellCommandText()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, then);
    QFETCH(QString, text);
    Fixture f;
    TaskCell *cell = f.list->appendTask(task(1, true, first));
    cell->setCommand(then);
    QCOMPARE(cellText(cell, u"taskCommandLabel"_s), text);
    QCOMPARE(cell->command(), then);
}

void tst_Tasks::cellsStackAndDeleteClosesGap()
{
    Fixture f;
    for (quint8 id : {10, 11, 12})
        f.list->appendTask(task(id, true));
    for (int p = 0; p < 3; ++p) {
        // Cells are 400 by 80 at x 29, stacked 80 apart, and index() equals the position.
        QCOMPARE(f.list->cell(p)->geometry(), QRect(29, 80 * p, 400, 80));
        QCOMPARE(f.list->cell(p)->index(), p);
    }
    // A position past the end gives nullptr.
    QCOMPARE(f.list->cell(3), nullptr);

    // Removing position 1 moves cell 12 up to y 80 and renumbers it to index 1.
    f.list->removeCell(1);
    QCOMPARE(listIds(*f.list), u"10,12"_s);
    QCOMPARE(f.list->cell(1)->geometry(), QRect(29, 80, 400, 80));
    QCOMPARE(f.list->cell(1)->index(), 1);

    // Position 2 of a two-cell list, and -1, are both out of range and change nothing.
    f.list->removeCell(2);
    f.list->removeCell(-1);
    QCOMPARE(listIds(*f.list), u"10,12"_s);

    // A cell added after a delete goes below the last one.
    f.list->appendTask(task(13, true));
    // The new cell is placed at 80 times its position, 2, so 160.
    QCOMPARE(f.list->cell(2)->geometry().top(), 160);

    f.list->clear();
    QCOMPARE(f.list->count(), 0);
    QCOMPARE(f.list->cell(0), nullptr);
    // Polled, because cells removed by deferred deletion stay children of the window until the
    // event loop has run.
    QTRY_VERIFY(f.window.findChildren<TaskCell *>().isEmpty());
}

void tst_Tasks::loadTasks_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("ids");

    // The list shows task 99 before the reply; records carry IDs 1, 2, ...
    QTest::newRow("count as carried") << 3 << 3 << u"1,2,3"_s;
    QTest::newRow("count below records") << 2 << 3 << u"1,2"_s;
    QTest::newRow("count above records") << 5 << 2 << u"1,2"_s;
    QTest::newRow("count 0 keeps the list") << 0 << 2 << u"99"_s;
    QTest::newRow("no records keep the list") << 2 << 0 << u"99"_s;
}

void tst_Tasks::loadTasks()
{
    QFETCH(int, count);
    QFETCH(int, records);
    QFETCH(QString, ids);
    Fixture f;
    f.list->appendTask(task(99, true));
    TimedTasks tasks;
    for (int i = 1; i <= records; ++i)
        tasks << task(quint8(i), true);

    f.list->showTasks(quint8(count), tasks);
    QCOMPARE(listIds(*f.list), ids);
    // In every row the first cell ends up at the top, whether it is new or kept.
    QCOMPARE(f.list->cell(0)->geometry().top(), 0);
}

void tst_Tasks::taskIDStateChangesFirstMatch_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("enabled");

    // The list holds 5 (off), 7 (on), 5 (off).
    QTest::newRow("ON") << 5 << int(TaskState::On) << u"5,7,5"_s << u"110"_s;
    QTest::newRow("OFF") << 7 << int(TaskState::Off) << u"5,7,5"_s << u"000"_s;
    QTest::newRow("DEL") << 5 << int(TaskState::Deleted) << u"7,5"_s << u"10"_s;
    QTest::newRow("unknown ID") << 9 << int(TaskState::Deleted) << u"5,7,5"_s << u"010"_s;
}

void tst_Tasks::taskIDStateChangesFirstMatch()
{
    QFETCH(int, id);
    QFETCH(int, state);
    QFETCH(QString, ids);
    QFETCH(QString, enabled);
    Fixture f;
    f.list->appendTask(task(5, false));
    f.list->appendTask(task(7, true));
    f.list->appendTask(task(5, false));

    f.list->applyTaskState(quint8(id), TaskState(state));
    QCOMPARE(listIds(*f.list), ids);
    QCOMPARE(listEnabled(*f.list), enabled);
    // After a removal the cells restack, so the last one lies at 80 times its position.
    QCOMPARE(f.list->cell(f.list->count() - 1)->geometry().top(), 80 * (f.list->count() - 1));
}

void tst_Tasks::enableSwitchClickAsksDeviceWithoutSwitching_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("request");

    // Each row asks the device for the opposite of the cell's current state.
    QTest::newRow("off asks ON") << false << int(TaskState::On);
    QTest::newRow("on asks OFF") << true << int(TaskState::Off);
}

// The pressed picture stays after the release (the switch does not redraw
// itself) until the pointer leaves; the state waits for the device.
void tst_Tasks::enableSwitchClickAsksDeviceWithoutSwitching()
{
    QFETCH(bool, on);
    QFETCH(int, request);
    Fixture f;
    TaskCell *cell = f.list->appendTask(task(21, on));
    ImageSwitch *swh = enableSwitch(cell);
    QSignalSpy clicks(cell, &TaskCell::clicked);
    QSignalSpy sent(f.list, &TaskList::requestReady);

    // The press shows the highlighted picture, and the release keeps it.
    QTest::mousePress(swh, Qt::LeftButton);
    QVERIFY(showing(swh, u"Alarm_HL"_s));
    QTest::mouseRelease(swh, Qt::LeftButton);
    QVERIFY(showing(swh, u"Alarm_HL"_s));
    // The click alone does not change the task's state.
    QCOMPARE(cell->isTaskOn(), on);

    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).value<TaskCell *>(), cell);
    // The cell's clicked signal carries the cell and the tag of the part that was hit.
    QCOMPARE(clicks.at(0).at(1).toInt(), TaskCell::TagSwitch);
    QCOMPARE(sent.count(), 1);
    // One request, with the same bytes DeviceRequest::setTaskState builds for task 21.
    QCOMPARE(sent.at(0).at(0).toByteArray(), DeviceRequest::setTaskState(21, TaskState(request)));

    QEvent leave(QEvent::Leave);
    // Leaving brings back the picture of the unchanged state.
    QCoreApplication::sendEvent(swh, &leave);
    QVERIFY(showing(swh, on ? u"Alarm_ON"_s : u"Alarm_OFF"_s));
    // The device's answer switches it.
    f.list->applyTaskState(21, TaskState(request));
    QCOMPARE(cell->isTaskOn(), !on);
}

void tst_Tasks::deleteButtonAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes sends DEL") << true;
    QTest::newRow("No sends nothing") << false;
}

void tst_Tasks::deleteButtonAsksFirst()
{
    QFETCH(bool, yes);
    Fixture f;
    f.list->appendTask(task(3, true));
    TaskCell *cell = f.list->appendTask(task(4, true));
    QSignalSpy clicks(cell, &TaskCell::clicked);
    QSignalSpy sent(f.list, &TaskList::requestReady);
    // Queued before the click. If the question were never asked, the fake would fail the test for
    // a leftover answer.
    f.dialogs.answerQuestion(yes);

    QTest::mouseClick(cell->findChild<QWidget *>(u"taskDeleteButton"_s), Qt::LeftButton);

    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(1).toInt(), TaskCell::TagDelete);
    // Exactly one question, worded as the user sees it.
    QCOMPARE(f.dialogs.questions(), QStringList{u"Are you sure to remove?"_s});
    QList<QByteArray> payloads;
    for (const QList<QVariant> &args : sent)
        payloads << args.at(0).toByteArray();
    // Yes sends one DEL request for task 4; No sends nothing.
    QCOMPARE(payloads, yes ? QList<QByteArray>{DeviceRequest::setTaskState(4, TaskState::Deleted)}
                           : QList<QByteArray>{});
    // The cell goes only when the device answers.
    QCOMPARE(f.list->count(), 2);
}

void tst_Tasks::textsFollowTheLanguage()
{
    Fixture f;
    // First byte 3 shows as "Turn Reverse".
    TaskCell *cell = f.list->appendTask(task(1, true, QByteArray("\x03\x01", 2)));
    // Form day 0 is Sunday, and cell day 6 is Saturday.
    const auto *formDay = f.form->daySwitch(0)->captionLabel();
    const auto *cellDay = cell->findChild<ImageSwitch *>(u"taskDay6Switch"_s)->captionLabel();
    QCOMPARE(formDay->text(), u" SU"_s);
    QCOMPARE(f.weekStyle()->itemText(0), u"Everyday"_s);

    // init() comes before select(). The guard switches back to English even when a check fails
    // midway.
    Language::init();
    Language::select(Language::Chinese);
    auto backToEnglish = qScopeGuard([] { Language::select(Language::English); });

    // Polled, since the captions may only change after the language change has reached the widgets
    // through the event loop.
    QTRY_COMPARE(formDay->text(), u" 日"_s);
    QCOMPARE(cellDay->text(), u" 六"_s);
    // Translations are compared through Language::lookup, so the checks follow the table instead
    // of fixed text.
    QCOMPARE(f.weekStyle()->itemText(0), Language::lookup(u"Everyday"_s));
    QCOMPARE(f.command(3)->text(), Language::lookup(u"Turn Reverse"_s));
    QCOMPARE(cellText(cell, u"taskCommandLabel"_s), Language::lookup(u"Turn Reverse"_s));
    QCOMPARE(f.control<QLabel>(u"newTaskStartTimeLabel"_s)->text(), Language::lookup(u"SartTime"_s));

    // Cells made while Chinese is current start in Chinese.
    TaskCell *later = f.list->appendTask(task(2, true));
    // A cell made now gets the Chinese text straight away, without waiting for another language
    // change.
    QCOMPARE(cellText(later, u"taskCommandLabel"_s), Language::lookup(u"Turn ON"_s));

    Language::select(Language::English);
    // Switching back restores the English texts on the form and on existing cells.
    QTRY_COMPARE(formDay->text(), u" SU"_s);
    QCOMPARE(cellDay->text(), u" SA"_s);
    QCOMPARE(f.weekStyle()->itemText(0), u"Everyday"_s);
    QCOMPARE(cellText(cell, u"taskCommandLabel"_s), u"Turn Reverse"_s);
}

QTEST_MAIN(tst_Tasks)
#include "tst_tasks.moc"
