// The control panel: row order and lookups, the infrared block, the panel
// options, the resting place and slide, the click and jog funnels, and its
// texts under a language switch.

#include "ControlPanel.h"
#include "ImageButton.h"
#include "InfraredRow.h"
#include "InputRow.h"
#include "Language.h"
#include "OutputRow.h"
#include "PanelTestUtil.h"
#include "PwmRow.h"
#include "RegisterRow.h"
#include "Skin.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The panel on a 1024 × 768 main window.
struct Panel {
    // The owner is resized before the panel is created, so the panel's first geometry comes from
    // 1024 × 768: x 1024, width 360 and height 768, as restsAtTheOwnersRightEdge checks.
    Panel()
    {
        owner.resize(1024, 768);
        list = new ControlPanel(&owner);
    }
    QWidget owner;
    // The panel is a child of owner, so Qt's parent ownership deletes it with owner at the end of
    // each test.
    ControlPanel *list;
};

// Maps a kind to its typed accessor so data rows can name any kind. ChannelNone falls through to
// nullptr, and the tests expect an out-of-range index such as -1 or one past the end to give null
// too.
QWidget *lookup(const ControlPanel &list, ChannelKind kind, int index)
{
    switch (kind) {
    case ChannelOutput: return list.outputRow(index);
    case ChannelInput: return list.inputRow(index);
    case ChannelPwm: return list.pwmRow(index);
    case ChannelRegister: return list.registerRow(index);
    case ChannelInfrared: return list.infraredRow(index);
    case ChannelNone: break;
    }
    return nullptr;
}

// A row that is not a QLabel gives a marker text, so a wrong row fails the compare with readable
// text instead of dereferencing null.
QString headerText(const ControlPanel &list, int row)
{
    auto *label = qobject_cast<QLabel *>(list.rowAt(row));
    return label ? label->text() : u"<not a header>"_s;
}

// One expected lookup: kind and index go to the accessor, and row is the panel position where that
// same widget must sit.
struct Lookup {
    ChannelKind kind;
    int index;
    int row; // -1: the lookup gives nothing
};

} // namespace

// Lets QTest keep a QList<Lookup> in a data column so QFETCH can read it back.
Q_DECLARE_METATYPE(QList<Lookup>)

class tst_ControlPanel : public QObject {
    Q_OBJECT
private slots:
    // Loads the skin once, before any test builds a panel.
    void initTestCase() { Skin::load(); }

    void rowOrderAndLookups_data();
    void rowOrderAndLookups();
    void locksComeFromTheStoredArray();
    void infraredBlockFollowsItsSlots();
    void devParamWriteInJogModeShowsOutputsOff();
    void restsAtTheOwnersRightEdge();
    void appearedToItsValueStartsNoSlide();
    void waitEndsWhenTheSlideIsTakenOver();
    void clickFunnelReportsEveryPart_data();
    void clickFunnelReportsEveryPart();
    void lockClickTogglesBeforeTheSignalAndIsKept();
    void titleButtonsReportNoControl_data();
    void titleButtonsReportNoControl();
    void partsWithoutClickReportNothing();
    void rowsRemovedInsideTheirOwnClick();
    void textsFollowTheLanguage();
};

void tst_ControlPanel::rowOrderAndLookups_data()
{
    // The five counts are in the order output, input, PWM, register, infrared, which is the
    // argument order of rebuild and the header order the data expects.
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("headers"); // "row:text"
    QTest::addColumn<QList<Lookup>>("lookups");

    // A kind with a zero count gets neither a header nor rows. Input header at 0 and inputs at 1–2
    // give 3 rows, so index 2 is past the end, and output or infrared lookups give null.
    QTest::newRow("inputs only") << QList<int>{0, 2, 0, 0, 0} << 3 << QStringList{u"0:Input"_s}
                                 << QList<Lookup>{{ChannelInput, 0, 1}, {ChannelInput, 1, 2}, {ChannelInput, 2, -1},
                                                  {ChannelOutput, 0, -1}, {ChannelInfrared, 0, -1}};
    // Each kind with rows adds one header and then its rows. Output header 0 and rows 1–4, input 5
    // and 6–7, PWM 8 and 9, register 10 and 11–12, infrared 13 and 14 give 15 rows.
    QTest::newRow("every kind")
        << QList<int>{4, 2, 1, 2, 1} << 15
        << QStringList{u"0:Output"_s, u"5:Input"_s, u"8:PWM"_s, u"10:REG"_s, u"13:Infrared"_s}
        << QList<Lookup>{{ChannelOutput, 0, 1}, {ChannelOutput, 3, 4}, {ChannelInput, 0, 6}, {ChannelPwm, 0, 9},
                         {ChannelRegister, 0, 11}, {ChannelRegister, 1, 12}, {ChannelInfrared, 0, 14}, {ChannelOutput, -1, -1},
                         {ChannelOutput, 4, -1}, {ChannelPwm, 1, -1}};
    // Empty kinds leave no gap. The PWM header is at 0 with rows 1–2, and the infrared header is
    // at 3 with rows 4–6, giving 7 rows.
    QTest::newRow("gaps between kinds")
        << QList<int>{0, 0, 2, 0, 3} << 7 << QStringList{u"0:PWM"_s, u"3:Infrared"_s}
        << QList<Lookup>{{ChannelPwm, 1, 2}, {ChannelInfrared, 0, 4}, {ChannelInfrared, 2, 6}, {ChannelRegister, 0, -1}};
    // With every count at zero there are no rows at all, not even headers.
    QTest::newRow("nothing") << QList<int>{0, 0, 0, 0, 0} << 0 << QStringList{}
                             << QList<Lookup>{{ChannelOutput, 0, -1}};
}

void tst_ControlPanel::rowOrderAndLookups()
{
    QFETCH(QList<int>, counts);
    QFETCH(int, rows);
    QFETCH(QStringList, headers);
    QFETCH(QList<Lookup>, lookups);

    Panel panel;
    panel.list->rebuild(9, 9, 9, 9, 9); // replaced whole by the next rebuild
    // If this rebuild appended rather than replaced, rowCount would be over by the first build's
    // 50 rows (5 headers plus 5 × 9 rows).
    panel.list->rebuild(counts[0], counts[1], counts[2], counts[3], counts[4]);

    QCOMPARE(panel.list->rowCount(), rows);
    for (const QString &header : headers) {
        // Splits each header entry at the first colon. The part before it is the row, and the rest
        // is the expected label text.
        const int row = header.section(u':', 0, 0).toInt();
        QCOMPARE(headerText(*panel.list, row), header.section(u':', 1));
    }
    for (const Lookup &l : lookups) {
        QWidget *found = lookup(*panel.list, l.kind, l.index);
        if (l.row < 0) {
            // The message names the kind and index, so the failure shows which lookup wrongly
            // returned a widget.
            QVERIFY2(!found, qPrintable(u"kind %1 index %2"_s.arg(int(l.kind)).arg(l.index)));
            continue;
        }
        QVERIFY(found);
        // The widget must be the very object at that row, not just some row of the kind. The cast
        // check rules out a header label.
        QCOMPARE(found, panel.list->rowAt(l.row));
        QVERIFY(qobject_cast<ChannelRow *>(found));
    }
}

void tst_ControlPanel::locksComeFromTheStoredArray()
{
    Panel panel;
    // Options are stored before any rows exist: a lock array of three entries and touch mode on.
    // The rebuild then takes each output's lock by its index.
    panel.list->setPanelOptions({{true, false, true}, true});
    panel.list->rebuild(5, 0, 0, 0, 0);

    // Outputs 3 and 4 lie beyond the stored array and start unlocked.
    const QList<bool> expected{true, false, true, false, false};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(panel.list->outputRow(i)->isLocked(), expected[i]);
        QCOMPARE(panel.list->outputRow(i)->index(), i);
    }
    // Read back: one entry per output row.
    QCOMPARE(panel.list->panelOptions().outputLocks, expected);
    // Touch mode set before the rebuild is still reported afterwards.
    QVERIFY(panel.list->panelOptions().touchMode);
}

void tst_ControlPanel::infraredBlockFollowsItsSlots()
{
    Panel panel;
    panel.list->rebuild(1, 0, 0, 0, 0);

    // Slot 0 adds nothing. The count stays at the output header plus one output.
    panel.list->addInfraredSlot(0);
    QCOMPARE(panel.list->rowCount(), 2);

    // Slot 1 adds the infrared header and one row (2 → 4). A slot added this way starts not
    // learned.
    panel.list->addInfraredSlot(1);
    QCOMPARE(panel.list->rowCount(), 4);
    QCOMPARE(headerText(*panel.list, 2), u"Infrared"_s);
    QVERIFY(!panel.list->infraredRow(0)->isLearned());

    panel.list->removeInfraredSlot(2); // no such slot
    QCOMPARE(panel.list->infraredCount(), 1);

    panel.list->removeInfraredSlot(1);
    QCOMPARE(panel.list->infraredCount(), 0);
    QCOMPARE(panel.list->rowCount(), 2); // the header went with the last slot
    // Removing again when no infrared block is left changes nothing.
    panel.list->removeInfraredSlot(1);
    QCOMPARE(panel.list->rowCount(), 2);

    // Slot numbers are one-based: slot 3 gives row index 2. rowsRemovedInsideTheirOwnClick relies
    // on the same slot = index + 1 mapping.
    panel.list->addInfraredSlot(3);
    QCOMPARE(panel.list->rowCount(), 4);
    QCOMPARE(headerText(*panel.list, 2), u"Infrared"_s);
    QCOMPARE(panel.list->infraredRow(0)->index(), 2);

    // Slots of an Add start learned; the ones after a removed slot move up.
    panel.list->rebuild(0, 0, 0, 0, 4);
    QVERIFY(panel.list->infraredRow(3)->isLearned());
    // Keeps the row at index 2 to show it is moved and not recreated. Removing slot 2 deletes
    // index 1, this row moves to position 1, and indices are renumbered 0–2.
    InfraredRow *third = panel.list->infraredRow(2);
    panel.list->removeInfraredSlot(2);
    QCOMPARE(panel.list->infraredCount(), 3);
    QCOMPARE(panel.list->infraredRow(1), third);
    for (int k = 0; k < 3; ++k)
        QCOMPARE(panel.list->infraredRow(k)->index(), k);
}

void tst_ControlPanel::devParamWriteInJogModeShowsOutputsOff()
{
    Panel panel;
    panel.list->rebuild(3, 1, 0, 0, 0);
    // Switches every output on. With default options the rows start in touch mode.
    panel.list->showAllOutputs(true);
    QVERIFY(panel.list->outputRow(2)->isOn());
    QVERIFY(panel.list->outputRow(0)->isTouchMode());

    // Writing options with touch mode off turns every output off, drops touch mode, and shows the
    // off power picture. The lock list here is empty.
    panel.list->setPanelOptions({{}, false});
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!panel.list->outputRow(i)->isOn());
        QVERIFY(!panel.list->outputRow(i)->isTouchMode());
        QCOMPARE(pictureOf(panel.list->outputRow(i), u"powerButton"_s), u"Power_OFF"_s);
    }

    // Back in touch mode nothing is switched; rows of a new Add take the mode.
    panel.list->showAllOutputs(true);
    panel.list->setPanelOptions({{}, true});
    QVERIFY(panel.list->outputRow(1)->isOn());
    panel.list->setPanelOptions({{}, false});
    panel.list->rebuild(2, 0, 0, 0, 0);
    QVERIFY(!panel.list->outputRow(1)->isTouchMode());
}

void tst_ControlPanel::restsAtTheOwnersRightEdge()
{
    Panel panel;
    // At start the panel is closed, just past the owner's right edge (x = owner width 1024), 360
    // wide and as tall as the owner.
    QCOMPARE(panel.list->geometry(), QRect(1024, 0, 360, 768));

    bool slid = false;
    panel.list->setOpen(true, &panel.owner, [&] { slid = true; });
    QVERIFY(panel.list->isOpen());
    QVERIFY(!slid); // runs on, the continuation waits for the slide's end
    QTRY_VERIFY(slid);
    // The open resting place is the owner width minus the panel width: 1024 − 360 = 664.
    QCOMPARE(panel.list->x(), 664);

    panel.owner.resize(800, 600);
    panel.list->relayout();
    // relayout reads the owner size again: 800 − 360 = 440, and the height follows to 600.
    QCOMPARE(panel.list->geometry(), QRect(440, 0, 360, 600));

    panel.list->setOpen(false); // returns at once, then slides
    // Right after the call the panel is still short of 800, so the closed position is reached by
    // the slide and not set at once.
    QVERIFY(panel.list->x() < 800);
    QTRY_COMPARE(panel.list->x(), 800);
}

void tst_ControlPanel::appearedToItsValueStartsNoSlide()
{
    Panel panel;
    // The first QPropertyAnimation child found is taken as the slide.
    auto *slide = panel.list->findChild<QPropertyAnimation *>();
    QVERIFY(slide);

    // The panel is already closed, so asking for closed starts no slide.
    panel.list->setOpen(false);
    QCOMPARE(slide->state(), QAbstractAnimation::Stopped);
    bool continued = false;
    panel.list->setOpen(false, &panel.owner, [&] { continued = true; });
    QVERIFY(continued); // no slide to wait for
    QCOMPARE(panel.list->x(), 1024);

    panel.list->setOpen(true);
    // A real change starts the slide inside the call, so it is Running straight after.
    QCOMPARE(slide->state(), QAbstractAnimation::Running);
    QTRY_COMPARE(slide->state(), QAbstractAnimation::Stopped);
    // Asking again for the state already reached leaves the animation stopped and x at 664.
    panel.list->setOpen(true);
    QCOMPARE(slide->state(), QAbstractAnimation::Stopped);
    QCOMPARE(panel.list->x(), 664);
}

void tst_ControlPanel::waitEndsWhenTheSlideIsTakenOver()
{
    Panel panel;
    bool continued = false;
    // The continuation is held while the opening slide runs.
    panel.list->setOpen(true, &panel.owner, [&] { continued = true; });
    QVERIFY(!continued);
    panel.list->setOpen(false); // a second slide takes the first over
    // The continuation runs inside the setOpen call that replaces the slide, not when the closing
    // slide ends.
    QVERIFY(continued);
    QTRY_COMPARE(panel.list->x(), 1024);
}

void tst_ControlPanel::clickFunnelReportsEveryPart_data()
{
    // The kind is stored as int in the data and cast back to ChannelKind where it is used.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("partName");
    QTest::addColumn<int>("tag");

    // Tags expected per part: 0 background, 1 power, 2 name, 3 picture, 4 task clock, 7 PWM
    // frequency box, 10 and 11 infrared send and edit. A part name gives the same tag in every
    // kind listed.
    QTest::newRow("output background") << int(ChannelOutput) << u"rowBackground"_s << 0;
    QTest::newRow("output power") << int(ChannelOutput) << u"powerButton"_s << 1;
    QTest::newRow("output name") << int(ChannelOutput) << u"nameLabel"_s << 2;
    QTest::newRow("output picture") << int(ChannelOutput) << u"channelPicture"_s << 3;
    QTest::newRow("output task clock") << int(ChannelOutput) << u"tasksButton"_s << 4;
    QTest::newRow("input background") << int(ChannelInput) << u"rowBackground"_s << 0;
    QTest::newRow("input name") << int(ChannelInput) << u"nameLabel"_s << 2;
    QTest::newRow("input picture") << int(ChannelInput) << u"channelPicture"_s << 3;
    QTest::newRow("PWM frequency box") << int(ChannelPwm) << u"frequencyBox"_s << 7;
    QTest::newRow("PWM name") << int(ChannelPwm) << u"nameLabel"_s << 2;
    QTest::newRow("register picture") << int(ChannelRegister) << u"channelPicture"_s << 3;
    QTest::newRow("register background") << int(ChannelRegister) << u"rowBackground"_s << 0;
    QTest::newRow("infrared button") << int(ChannelInfrared) << u"sendButton"_s << 10;
    QTest::newRow("infrared edit") << int(ChannelInfrared) << u"editButton"_s << 11;
    QTest::newRow("infrared name") << int(ChannelInfrared) << u"nameLabel"_s << 2;
}

void tst_ControlPanel::clickFunnelReportsEveryPart()
{
    QFETCH(int, kind);
    QFETCH(QString, partName);
    QFETCH(int, tag);

    Panel panel;
    // Two rows of each kind, so index 1 is a second row and a wrong index 0 would show.
    panel.list->rebuild(2, 2, 2, 2, 2);
    QSignalSpy clicks(panel.list, &ControlPanel::channelClicked);
    QWidget *clicked = part(lookup(*panel.list, ChannelKind(kind), 1), partName);

    click(clicked);

    QCOMPARE(clicks.count(), 1);
    // The signal arguments are, in order: the clicked part itself, the row index, the tag and the
    // kind. lastClicked keeps the index and kind.
    QCOMPARE(clicks[0][0].value<QObject *>(), clicked);
    QCOMPARE(clicks[0][1].toInt(), 1);
    QCOMPARE(clicks[0][2].toInt(), tag);
    QCOMPARE(clicks[0][3].value<ChannelKind>(), ChannelKind(kind));
    QCOMPARE(panel.list->lastClicked().index, 1);
    QCOMPARE(panel.list->lastClicked().kind, ChannelKind(kind));
}

void tst_ControlPanel::lockClickTogglesBeforeTheSignalAndIsKept()
{
    Panel panel;
    panel.list->rebuild(3, 0, 0, 0, 0);
    // The lock switch of the second output; its click reports tag 9.
    QWidget *lockSwitch = part(panel.list->outputRow(1), u"lockButton"_s);
    bool lockedWhenReported = false;
    connect(panel.list, &ControlPanel::channelClicked, this,
            [&](QObject *, int index, int tag, ChannelKind) {
                QCOMPARE(tag, 9);
                QCOMPARE(index, 1);
                // Read inside the handler to show that the lock array is already toggled when the
                // signal is emitted.
                lockedWhenReported = panel.list->panelOptions().outputLocks.value(1);
            });

    click(lockSwitch);
    QVERIFY(lockedWhenReported);
    // The array holds one entry per output row, and only index 1 is set.
    QCOMPARE(panel.list->panelOptions().outputLocks, (QList<bool>{false, true, false}));
    QCOMPARE(pictureOf(panel.list->outputRow(1), u"lockButton"_s), u"Lock"_s);

    // Rebuilding the rows (IO change, saved start-up state) keeps the lock.
    panel.list->rebuild(3, 1, 0, 0, 0);
    QVERIFY(panel.list->outputRow(1)->isLocked());

    // A second click unlocks the row and shows the Unlock picture.
    click(part(panel.list->outputRow(1), u"lockButton"_s));
    QVERIFY(!panel.list->outputRow(1)->isLocked());
    QCOMPARE(pictureOf(panel.list->outputRow(1), u"lockButton"_s), u"Unlock"_s);
}

void tst_ControlPanel::titleButtonsReportNoControl_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("tag");
    // Title bar buttons report tag 5 for the panel menu and 6 for device settings.
    QTest::newRow("light menu") << u"panelMenuButton"_s << 5;
    QTest::newRow("device settings") << u"deviceSettingsButton"_s << 6;
}

void tst_ControlPanel::titleButtonsReportNoControl()
{
    QFETCH(QString, button);
    QFETCH(int, tag);

    Panel panel;
    panel.list->rebuild(1, 0, 0, 0, 0);
    // A row part is clicked first so lastClicked holds a channel, which the title click must then
    // overwrite.
    click(part(panel.list->outputRow(0), u"channelPicture"_s));
    QSignalSpy clicks(panel.list, &ControlPanel::channelClicked);
    QWidget *title = panel.list->findChild<QWidget *>(u"panelTitleBar"_s);
    QWidget *pressed = part(title, button);

    click(pressed);

    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks[0][0].value<QObject *>(), pressed);
    // A title click reports index -1 and ChannelNone, while lastClicked.index then reads 65535,
    // not -1.
    QCOMPARE(clicks[0][1].toInt(), -1);
    QCOMPARE(clicks[0][2].toInt(), tag);
    QCOMPARE(clicks[0][3].value<ChannelKind>(), ChannelNone);
    QCOMPARE(panel.list->lastClicked().index, 65535);
    QCOMPARE(panel.list->lastClicked().kind, ChannelNone);
    // For the panel menu, menuButton() must return the very widget that was pressed.
    if (tag == 5)
        QCOMPARE(static_cast<QWidget *>(panel.list->menuButton()), pressed);
}

void tst_ControlPanel::partsWithoutClickReportNothing()
{
    Panel panel;
    panel.list->rebuild(0, 1, 0, 1, 0);
    QSignalSpy clicks(panel.list, &ControlPanel::channelClicked);

    // An input's level picture and a register's value box and label send nothing through the
    // funnel.
    click(part(panel.list->inputRow(0), u"levelPicture"_s));
    click(part(panel.list->registerRow(0), u"valueBox"_s));
    click(part(panel.list->registerRow(0), u"valueLabel"_s));

    QCOMPARE(clicks.count(), 0);
}

// A device reply handled while a click is being handled (a dialog's event
// loop) may rebuild the panel or remove the clicked slot.
void tst_ControlPanel::rowsRemovedInsideTheirOwnClick()
{
    Panel panel;
    // Two outputs and two infrared slots. The handler makes an infrared click remove its own slot
    // (index + 1 is its slot number), and any other click rebuilds the panel, destroying the
    // clicked row.
    panel.list->rebuild(2, 0, 0, 0, 2);
    connect(panel.list, &ControlPanel::channelClicked, this,
            [&](QObject *, int index, int, ChannelKind kind) {
                if (kind == ChannelInfrared)
                    panel.list->removeInfraredSlot(quint8(index + 1));
                else
                    panel.list->rebuild(1, 1, 0, 0, 0);
            });

    // The window must be shown and exposed before clicks through its window handle can land.
    panel.owner.show();
    panel.list->setOpen(true);
    panel.list->relayout(); // straight to the resting place
    QVERIFY(QTest::qWaitForWindowExposed(&panel.owner));
    // Through the window, as the platform delivers a click.
    const auto clickOnScreen = [&](QWidget *target) {
        // The target's centre is mapped to owner coordinates, which are the positions the window
        // handle takes.
        const QPoint at = target->mapTo(&panel.owner, target->rect().center());
        QTest::mouseClick(panel.owner.windowHandle(), Qt::LeftButton, {}, at);
    };

    clickOnScreen(part(panel.list->infraredRow(1), u"sendButton"_s));
    // The clicked slot was removed during its own click, leaving one infrared slot.
    QCOMPARE(panel.list->infraredCount(), 1);
    clickOnScreen(part(panel.list->outputRow(0), u"nameLabel"_s));
    // rebuild(1, 1, 0, 0, 0) gives output header, one output, input header, one input: 4 rows.
    QCOMPARE(panel.list->rowCount(), 4);
    // Destroys widgets queued with deleteLater. The panel must still give its new input row
    // afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(panel.list->inputRow(0));
}

void tst_ControlPanel::textsFollowTheLanguage()
{
    Panel panel;
    panel.list->rebuild(1, 0, 0, 0, 1);
    OutputRow *out = panel.list->outputRow(0);
    out->setChannelName({5, 0, u"Pump"_s});
    auto *title = panel.list->findChild<QWidget *>(u"panelTitleBar"_s)->findChild<QLabel *>(u"panelTitleLabel"_s);
    QCOMPARE(title->text(), u"Control"_s);
    // An unnamed infrared row shows the default name text.
    QCOMPARE(panel.list->infraredRow(0)->displayName(), u"No name"_s);

    Language::init();
    Language::select(Language::Chinese);
    // Restores English when the function leaves, even after a failing QCOMPARE returns early, so
    // later tests start in English.
    auto backToEnglish = qScopeGuard([] { Language::select(Language::English); });

    // QTRY waits in case the texts change only after events are processed.
    QTRY_COMPARE(title->text(), u"控 制"_s);
    QCOMPARE(headerText(*panel.list, 0), u"输 出"_s);
    // Rows: output header 0, output 1, infrared header 2.
    QCOMPARE(headerText(*panel.list, 2), u"红外"_s);
    QCOMPARE(panel.list->infraredRow(0)->displayName(), u"未命名"_s);
    // A name set on the row stays as given under Chinese.
    QCOMPARE(out->displayName(), u"Pump"_s);

    // Rows made while Chinese is current start in Chinese.
    panel.list->addInfraredSlot(2);
    // Slot 2 makes the row at index 1.
    QCOMPARE(panel.list->infraredRow(1)->displayName(), u"未命名"_s);

    Language::select(Language::English);
    QTRY_COMPARE(title->text(), u"Control"_s);
    QCOMPARE(headerText(*panel.list, 0), u"Output"_s);
    // A row made under Chinese switches back to English as well.
    QCOMPARE(panel.list->infraredRow(1)->displayName(), u"No name"_s);
}

// Creates the application object that widgets need and runs every private slot in declared order.
QTEST_MAIN(tst_ControlPanel)
#include "tst_controlpanel.moc"
