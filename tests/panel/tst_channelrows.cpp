// The channel rows: the output's touch and jog pointer rules and its lock
// cover, the PWM slider's report gate, the register's value text, the
// infrared row's look, and the name and picture every row shares.

#include "ControlPanel.h"
#include "InfraredRow.h"
#include "OutputRow.h"
#include "PanelTestUtil.h"
#include "PwmRow.h"
#include "RegisterRow.h"
#include "Skin.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Jog reports as text, "T" for a press, "F" for a release: "T,F".
QString jogTrace(const QSignalSpy &jogs)
{
    // Argument 1 of each jog signal is the pressed flag; argument 0, the row index, is checked by
    // the test itself.
    QStringList trace;
    for (const QList<QVariant> &jog : jogs)
        trace << (jog[1].toBool() ? u"T"_s : u"F"_s);
    return trace.join(u',');
}

// Splits the gesture on commas and maps each step to a PanelTestUtil helper; an unknown step stops
// the run with qFatal, so a typo in a data row cannot pass unnoticed.
void perform(QWidget *power, const QString &gesture)
{
    for (const QString &step : gesture.split(u',', Qt::SkipEmptyParts)) {
        if (step == u"press")
            press(power);
        else if (step == u"release")
            release(power);
        else if (step == u"dragOff")
            dragOff(power);
        else if (step == u"releaseOutside")
            releaseOutside(power);
        else if (step == u"leave")
            leave(power);
        else
            qFatal("unknown gesture step %s", qPrintable(step));
    }
}

} // namespace

class tst_ChannelRows : public QObject {
    Q_OBJECT
private slots:
    // Loads the skin once, before any row is built.
    void initTestCase() { Skin::load(); }

    void touchModePressShowsUntilAnswerOrLeave();
    void jogModeReportsPressAndRelease_data();
    void jogModeReportsPressAndRelease();
    void taskClockHighlightsWhilePressed();
    void lockCoverTakesThePowerButtonsClicks();
    void pwmSliderReportsOncePerGateWithTheLastValue();
    void pwmWritesReportNothing();
    void registerShowsOneDecimal_data();
    void registerShowsOneDecimal();
    void infraredLookFollowsLearnedState();
    void nameAndPictureFromTheRecord_data();
    void nameAndPictureFromTheRecord();
};

void tst_ChannelRows::touchModePressShowsUntilAnswerOrLeave()
{
    QWidget owner;
    ControlPanel list(&owner);
    // The first count gives the single output row that outputRow(0) returns.
    list.rebuild(1, 0, 0, 0, 0);
    OutputRow *out = list.outputRow(0);
    QWidget *power = part(out, u"powerButton"_s);
    QSignalSpy clicks(&list, &ControlPanel::channelClicked);
    QSignalSpy jogs(&list, &ControlPanel::jogChanged);

    // No panel options are set, so this is touch mode: a press shows Power_HL at once.
    press(power);
    QCOMPARE(pictureOf(out, u"powerButton"_s), u"Power_HL"_s);
    release(power);
    QCOMPARE(clicks.count(), 1);
    // The click's third argument is 1 when the unlocked power button is clicked while the row is
    // off.
    QCOMPARE(clicks[0][2].toInt(), 1);
    // An answer equal to the shown state leaves the press look.
    out->setOn(false);
    QCOMPARE(pictureOf(out, u"powerButton"_s), u"Power_HL"_s);
    // Leaving drops the highlight and shows the actual off state.
    leave(power);
    QCOMPARE(pictureOf(out, u"powerButton"_s), u"Power_OFF"_s);

    press(power);
    // An answer that differs from the shown state replaces the highlight at once, and a later
    // leave keeps Power_ON.
    out->setOn(true);
    QCOMPARE(pictureOf(out, u"powerButton"_s), u"Power_ON"_s);
    leave(power);
    QCOMPARE(pictureOf(out, u"powerButton"_s), u"Power_ON"_s);
    // Touch mode never emits jogChanged.
    QCOMPARE(jogs.count(), 0);
}

void tst_ChannelRows::jogModeReportsPressAndRelease_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("picture");

    // Each press reports T; a release, a release outside after dragging off, or a leave while
    // pressed reports one F, and the trailing leave after releaseOutside adds no second F; a leave
    // without a press reports nothing.
    QTest::newRow("press") << u"press"_s << u"T"_s << u"Power_ON"_s;
    QTest::newRow("press, release") << u"press,release"_s << u"T,F"_s << u"Power_OFF"_s;
    QTest::newRow("press, drag off, release")
        << u"press,dragOff,releaseOutside,leave"_s << u"T,F"_s << u"Power_OFF"_s;
    QTest::newRow("press, leave, release") << u"press,leave,release"_s << u"T,F"_s << u"Power_OFF"_s;
    QTest::newRow("hover leave") << u"leave"_s << u""_s << u"Power_OFF"_s;
    QTest::newRow("two presses") << u"press,release,press,release"_s << u"T,F,T,F"_s
                                 << u"Power_OFF"_s;
}

void tst_ChannelRows::jogModeReportsPressAndRelease()
{
    QFETCH(QString, gesture);
    QFETCH(QString, reported);
    QFETCH(QString, picture);

    QWidget owner;
    ControlPanel list(&owner);
    // These options put the power button into jog reporting, as the checks below confirm.
    list.setPanelOptions({{}, false});
    // Three output rows; the last one, index 2, is used so the reported index is checked against a
    // non-zero row.
    list.rebuild(3, 0, 0, 0, 0);
    OutputRow *out = list.outputRow(2);
    QSignalSpy jogs(&list, &ControlPanel::jogChanged);
    QSignalSpy clicks(&list, &ControlPanel::channelClicked);

    perform(part(out, u"powerButton"_s), gesture);

    QCOMPARE(jogTrace(jogs), reported);
    for (const QList<QVariant> &jog : jogs)
        QCOMPARE(jog[0].toInt(), 2);
    QCOMPARE(pictureOf(out, u"powerButton"_s), picture);
    QVERIFY(!out->isOn()); // the row's state waits for the device, and jog rows ignore it
    QCOMPARE(clicks.count(), 0);

    // The other parts still click in jog mode.
    click(part(out, u"nameLabel"_s));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks[0][2].toInt(), 2);
}

void tst_ChannelRows::taskClockHighlightsWhilePressed()
{
    // A standalone row with no panel around it.
    OutputRow out(nullptr);
    QWidget *clock = part(&out, u"tasksButton"_s);

    press(clock);
    QCOMPARE(pictureOf(&out, u"tasksButton"_s), u"Clock_HL"_s);
    release(clock);
    QCOMPARE(pictureOf(&out, u"tasksButton"_s), u"Clock_N"_s);
    press(clock);
    // Dragging off with the button held drops the highlight without any release.
    dragOff(clock);
    QCOMPARE(pictureOf(&out, u"tasksButton"_s), u"Clock_N"_s);
}

void tst_ChannelRows::lockCoverTakesThePowerButtonsClicks()
{
    OutputRow out(nullptr);
    out.setTouchMode(true);
    QSignalSpy clicks(&out, &OutputRow::clicked);
    // Taken before locking, in row coordinates, so childAt finds whatever lies on top at the power
    // button's place.
    const QPoint powerCentre = part(&out, u"powerButton"_s)->geometry().center();

    out.setLocked(true);
    QWidget *underPointer = out.childAt(powerCentre);
    QCOMPARE(underPointer->objectName(), u"lockCover"_s);
    press(underPointer);
    // A press on the cover does not highlight the power button beneath it.
    QCOMPARE(pictureOf(&out, u"powerButton"_s), u"Power_OFF"_s);
    release(underPointer);
    QCOMPARE(clicks.count(), 1);
    // The cover's click reports 0 as the third argument; the unlocked button below reports 1.
    QCOMPARE(clicks[0][2].toInt(), 0);

    out.setLocked(false);
    QCOMPARE(out.childAt(powerCentre)->objectName(), u"powerButton"_s);
    click(out.childAt(powerCentre));
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(clicks[1][2].toInt(), 1);
}

void tst_ChannelRows::pwmSliderReportsOncePerGateWithTheLastValue()
{
    PwmRow pwm(nullptr);
    pwm.setIndex(1);
    auto *slider = pwm.findChild<QSlider *>(u"dutySlider"_s);
    QSignalSpy reports(&pwm, &PwmRow::clicked);
    QList<int> reportedDuties;
    // Reads duty at the moment of each report, so the list holds what the row had when the gate
    // fired.
    connect(&pwm, &PwmRow::clicked, this, [&] { reportedDuties << pwm.duty(); });

    // A drag: several moves within one gate interval.
    slider->setValue(10);
    slider->setValue(20);
    slider->setValue(35);
    // Nothing is reported synchronously; the wait of two gate intervals then shows that three
    // moves produced exactly one report, carrying the last value, 35.
    QCOMPARE(reports.count(), 0);
    QTRY_COMPARE(reports.count(), 1);
    QTest::qWait(2 * PwmRow::DutyReportMs);
    QCOMPARE(reportedDuties, QList<int>{35});
    QCOMPARE(reports[0][0].value<QObject *>(), slider);
    QCOMPARE(reports[0][1].toInt(), 1);
    QCOMPARE(reports[0][2].toInt(), 8);
    QCOMPARE(reports[0][3].value<ChannelKind>(), ChannelPwm);

    // The device's answer to an older report does not undo a newer move.
    slider->setValue(60);
    // A device answer for the older value 35 arrives after the slider has moved to 60; the slider
    // keeps 60 and the next report carries it.
    pwm.setDuty(35);
    QCOMPARE(slider->value(), 60);
    QTRY_COMPARE(reportedDuties, (QList<int>{35, 60}));
}

void tst_ChannelRows::pwmWritesReportNothing()
{
    PwmRow pwm(nullptr);
    QSignalSpy reports(&pwm, &PwmRow::clicked);
    auto *frequency = pwm.findChild<QLabel *>(u"frequencyLabel"_s);
    // Before any write, the label and the getter both show 715 Hz.
    QCOMPARE(frequency->text(), u"715 Hz"_s);
    QCOMPARE(pwm.frequencyHz(), 715);

    // Device-side writes update the slider, labels and getters, but even after two gate intervals
    // no report is made.
    pwm.setDuty(37);
    pwm.setFrequencyHz(1000);

    QCOMPARE(pwm.findChild<QSlider *>(u"dutySlider"_s)->value(), 37);
    QCOMPARE(pwm.duty(), 37);
    QCOMPARE(pwm.findChild<QLabel *>(u"dutyLabel"_s)->text(), u"37"_s);
    QCOMPARE(frequency->text(), u"1000 Hz"_s);
    QCOMPARE(pwm.frequencyHz(), 1000);
    QTest::qWait(2 * PwmRow::DutyReportMs);
    QCOMPARE(reports.count(), 0);
}

void tst_ChannelRows::registerShowsOneDecimal_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<float>("readBack");
    // Values are rounded to one decimal: 3.14159 gives "3.1", 2.96 rounds up to "3.0", -12.34
    // gives "-12.3", and value() returns the rounded number, not the one set.
    QTest::newRow("rounded down") << 3.14159f << u"3.1"_s << 3.1f;
    QTest::newRow("rounded up across the unit") << 2.96f << u"3.0"_s << 3.0f;
    QTest::newRow("zero") << 0.0f << u"0.0"_s << 0.0f;
    QTest::newRow("negative") << -12.34f << u"-12.3"_s << -12.3f;
}

void tst_ChannelRows::registerShowsOneDecimal()
{
    QFETCH(float, value);
    QFETCH(QString, shown);
    QFETCH(float, readBack);

    RegisterRow reg(nullptr);
    reg.setValue(value);
    QCOMPARE(reg.findChild<QLabel *>(u"valueLabel"_s)->text(), shown);
    // QCOMPARE on floats is a fuzzy compare, so 3.1f matches the rounded result.
    QCOMPARE(reg.value(), readBack);
}

void tst_ChannelRows::infraredLookFollowsLearnedState()
{
    InfraredRow red(nullptr);
    QWidget *button = part(&red, u"sendButton"_s);
    QWidget *edit = part(&red, u"editButton"_s);
    // Until learned, the send button shows IR_UN both before and after a press and release, and
    // IR_HL only while pressed.
    QCOMPARE(pictureOf(&red, u"sendButton"_s), u"IR_UN"_s);

    press(button);
    QCOMPARE(pictureOf(&red, u"sendButton"_s), u"IR_HL"_s);
    release(button);
    QCOMPARE(pictureOf(&red, u"sendButton"_s), u"IR_UN"_s);

    red.setLearned(true);
    QCOMPARE(pictureOf(&red, u"sendButton"_s), u"IR_N"_s);
    press(button);
    // Once learned, a press followed by a leave returns to IR_N.
    leave(button);
    QCOMPARE(pictureOf(&red, u"sendButton"_s), u"IR_N"_s);

    press(edit);
    // The edit button has its own highlight, Edit_HL2, which dragging off drops.
    QCOMPARE(pictureOf(&red, u"editButton"_s), u"Edit_HL2"_s);
    dragOff(edit);
    QCOMPARE(pictureOf(&red, u"editButton"_s), u"Edit_N"_s);
}

void tst_ChannelRows::nameAndPictureFromTheRecord_data()
{
    QTest::addColumn<int>("ctrlType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<int>("picture");
    // ctrlType picks the picture: 5 and 11 map to themselves, 12 falls back to 0, and 255 with an
    // empty name shows "No name" and picture 0.
    QTest::newRow("named") << 5 << u"Fan"_s << u"Fan"_s << 5;
    QTest::newRow("last picture") << 11 << u"x"_s << u"x"_s << 11;
    QTest::newRow("picture out of range") << 12 << u"Pump"_s << u"Pump"_s << 0;
    QTest::newRow("no name") << 255 << QString() << u"No name"_s << 0;
}

void tst_ChannelRows::nameAndPictureFromTheRecord()
{
    QFETCH(int, ctrlType);
    QFETCH(QString, name);
    QFETCH(QString, shownName);
    QFETCH(int, picture);

    // The same record goes through three row kinds, since name and picture belong to the shared
    // ChannelRow.
    std::unique_ptr<ChannelRow> rows[] = {std::make_unique<OutputRow>(nullptr),
                                           std::make_unique<PwmRow>(nullptr),
                                           std::make_unique<InfraredRow>(nullptr)};
    for (const auto &row : rows) {
        const ChannelName record{quint8(ctrlType), 1, name};
        row->setChannelName(record);
        // The stored record comes back unchanged, even when displayName substitutes "No name".
        QCOMPARE(row->channelName(), record);
        QCOMPARE(row->displayName(), shownName);
        QCOMPARE(pictureOf(row.get(), u"channelPicture"_s), u"Device_img%1"_s.arg(picture));
    }
}

// QTEST_MAIN provides a widget application, which the rows need.
QTEST_MAIN(tst_ChannelRows)
#include "tst_channelrows.moc"
