// The control panel: row order and lookups, the infrared block, the panel
// options, the resting place and slide, the click and jog funnels, and its
// texts under a language switch.

#include "panelTestUtil.h"
#include "untIOTCtrlList.h"
#include "untImgBtn.h"
#include "untIOTInCtrl.h"
#include "untIOTOutCtrl.h"
#include "untIOTPWMCtrl.h"
#include "untIOTREGCtrl.h"
#include "untIOTRedCtrl.h"
#include "untLang.h"
#include "untSkin.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The panel on a 1024 × 768 main window.
struct Panel {
    // The owner gets its size before the panel is made, so the panel starts at x 1024, 360 wide
    // and 768 high.
    Panel()
    {
        owner.resize(1024, 768);
        list = new TZEL_IOTCtrlList(&owner);
    }
    QWidget owner;
    // The panel is parented to owner and is deleted with it when a test's Panel goes out of scope.
    TZEL_IOTCtrlList *list;
};

// Picks the typed accessor for a kind. IO_NIL gives nullptr, and the tests expect indices outside
// a kind's rows to give null as well.
QWidget *lookup(const TZEL_IOTCtrlList &list, TIOTYPE kind, int index)
{
    switch (kind) {
    case IO_OUT: return list.OutItems(index);
    case IO_IN: return list.InItems(index);
    case IO_PWM: return list.PWMItems(index);
    case IO_REG: return list.REGItems(index);
    case IO_Red: return list.RedItems(index);
    case IO_NIL: break;
    }
    return nullptr;
}

// A non-label row yields a marker text, so a wrong header position fails visibly instead of
// reading through null.
QString headerText(const TZEL_IOTCtrlList &list, int row)
{
    auto *label = qobject_cast<QLabel *>(list.rowAt(row));
    return label ? label->text() : u"<not a header>"_s;
}

// kind and index go to the accessor, and row is the position where the found widget must appear.
struct Lookup {
    TIOTYPE kind;
    int index;
    int row; // -1: the lookup gives nothing
};

} // namespace

// Needed so the QList<Lookup> data column can be stored and read with QFETCH.
Q_DECLARE_METATYPE(QList<Lookup>)

class TestCtrlList : public QObject {
    Q_OBJECT
private slots:
    // The skin is loaded once before any panel exists.
    void initTestCase() { SkinLoad(); }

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

void TestCtrlList::rowOrderAndLookups_data()
{
    // The counts follow Add's argument order: output, input, PWM, register, infrared.
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("headers"); // "row:text"
    QTest::addColumn<QList<Lookup>>("lookups");

    // Only kinds with rows get a header. Input header 0 and inputs 1–2 make 3 rows; index 2,
    // outputs and infrared give null.
    QTest::newRow("inputs only") << QList<int>{0, 2, 0, 0, 0} << 3 << QStringList{u"0:Input"_s}
                                 << QList<Lookup>{{IO_IN, 0, 1}, {IO_IN, 1, 2}, {IO_IN, 2, -1},
                                                  {IO_OUT, 0, -1}, {IO_Red, 0, -1}};
    // Header then rows for each kind in order: 0 / 1–4 outputs, 5 / 6–7 inputs, 8 / 9 PWM, 10 /
    // 11–12 registers, 13 / 14 infrared, 15 rows in all. -1 and one past the end give null.
    QTest::newRow("every kind")
        << QList<int>{4, 2, 1, 2, 1} << 15
        << QStringList{u"0:Output"_s, u"5:Input"_s, u"8:PWM"_s, u"10:REG"_s, u"13:Infrared"_s}
        << QList<Lookup>{{IO_OUT, 0, 1}, {IO_OUT, 3, 4}, {IO_IN, 0, 6}, {IO_PWM, 0, 9},
                         {IO_REG, 0, 11}, {IO_REG, 1, 12}, {IO_Red, 0, 14}, {IO_OUT, -1, -1},
                         {IO_OUT, 4, -1}, {IO_PWM, 1, -1}};
    // PWM header 0 and rows 1–2, then infrared header 3 and rows 4–6: 7 rows with no gap for the
    // empty kinds.
    QTest::newRow("gaps between kinds")
        << QList<int>{0, 0, 2, 0, 3} << 7 << QStringList{u"0:PWM"_s, u"3:Infrared"_s}
        << QList<Lookup>{{IO_PWM, 1, 2}, {IO_Red, 0, 4}, {IO_Red, 2, 6}, {IO_REG, 0, -1}};
    // With all counts zero, no headers are added either.
    QTest::newRow("nothing") << QList<int>{0, 0, 0, 0, 0} << 0 << QStringList{}
                             << QList<Lookup>{{IO_OUT, 0, -1}};
}

void TestCtrlList::rowOrderAndLookups()
{
    QFETCH(QList<int>, counts);
    QFETCH(int, rows);
    QFETCH(QStringList, headers);
    QFETCH(QList<Lookup>, lookups);

    Panel panel;
    panel.list->Add(9, 9, 9, 9, 9); // replaced whole by the next Add
    // Had this Add appended, rowCount would carry the first Add's 50 rows (5 headers and 45
    // channel rows).
    panel.list->Add(counts[0], counts[1], counts[2], counts[3], counts[4]);

    QCOMPARE(panel.list->rowCount(), rows);
    for (const QString &header : headers) {
        // The entry is "row:text". The number before the first colon is the row, and the rest is
        // the label text.
        const int row = header.section(u':', 0, 0).toInt();
        QCOMPARE(headerText(*panel.list, row), header.section(u':', 1));
    }
    for (const Lookup &l : lookups) {
        QWidget *found = lookup(*panel.list, l.kind, l.index);
        if (l.row < 0) {
            // Kind and index in the message identify the lookup that should have given null.
            QVERIFY2(!found, qPrintable(u"kind %1 index %2"_s.arg(int(l.kind)).arg(l.index)));
            continue;
        }
        QVERIFY(found);
        // The lookup must return the very widget at that row, and that widget must be a channel
        // row, not a header label.
        QCOMPARE(found, panel.list->rowAt(l.row));
        QVERIFY(qobject_cast<TIOTCtrlRow *>(found));
    }
}

void TestCtrlList::locksComeFromTheStoredArray()
{
    Panel panel;
    // Options written before any rows: three stored locks and touch mode on. The next Add reads
    // each output's lock by its index.
    panel.list->setDevParam({{true, false, true}, true});
    panel.list->Add(5, 0, 0, 0, 0);

    // Outputs 3 and 4 have no stored entry and come up unlocked.
    const QList<bool> expected{true, false, true, false, false};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(panel.list->OutItems(i)->isLock(), expected[i]);
        QCOMPARE(panel.list->OutItems(i)->OutIndex, i);
    }
    // Read back: one entry per output row.
    QCOMPARE(panel.list->DevParam().LockArr, expected);
    // The touch mode set before Add is still reported.
    QVERIFY(panel.list->DevParam().TouchMode);
}

void TestCtrlList::infraredBlockFollowsItsSlots()
{
    Panel panel;
    panel.list->Add(1, 0, 0, 0, 0);

    // Slot 0 creates nothing; the count stays at 2.
    panel.list->AddRed(0);
    QCOMPARE(panel.list->rowCount(), 2);

    // Slot 1 brings the infrared header and one row (2 → 4). Such a slot starts not learned.
    panel.list->AddRed(1);
    QCOMPARE(panel.list->rowCount(), 4);
    QCOMPARE(headerText(*panel.list, 2), u"Infrared"_s);
    QVERIFY(!panel.list->RedItems(0)->isStudied());

    panel.list->RemoveRed(2); // no such slot
    QCOMPARE(panel.list->RedCount(), 1);

    panel.list->RemoveRed(1);
    QCOMPARE(panel.list->RedCount(), 0);
    QCOMPARE(panel.list->rowCount(), 2); // the header went with the last slot
    // A second removal with no infrared rows left is a no-op.
    panel.list->RemoveRed(1);
    QCOMPARE(panel.list->rowCount(), 2);

    // Slots are one-based: slot 3 makes a row with index 2.
    panel.list->AddRed(3);
    QCOMPARE(panel.list->rowCount(), 4);
    QCOMPARE(headerText(*panel.list, 2), u"Infrared"_s);
    QCOMPARE(panel.list->RedItems(0)->RedIndex, 2);

    // Slots of an Add start learned; the ones after a removed slot move up.
    panel.list->Add(0, 0, 0, 0, 4);
    QVERIFY(panel.list->RedItems(3)->isStudied());
    // Holds the row at index 2. After slot 2 (index 1) goes, it sits at position 1 and indices are
    // renumbered 0–2.
    TZEL_IOTRedCtrl *third = panel.list->RedItems(2);
    panel.list->RemoveRed(2);
    QCOMPARE(panel.list->RedCount(), 3);
    QCOMPARE(panel.list->RedItems(1), third);
    for (int k = 0; k < 3; ++k)
        QCOMPARE(panel.list->RedItems(k)->RedIndex, k);
}

void TestCtrlList::devParamWriteInJogModeShowsOutputsOff()
{
    Panel panel;
    panel.list->Add(3, 1, 0, 0, 0);
    // All outputs on. Default options leave the rows in touch mode.
    panel.list->OutAll(true);
    QVERIFY(panel.list->OutItems(2)->isOn());
    QVERIFY(panel.list->OutItems(0)->TouchMode());

    // Touch mode off, written with an empty lock list: every output goes off, leaves touch mode
    // and shows the off power picture.
    panel.list->setDevParam({{}, false});
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!panel.list->OutItems(i)->isOn());
        QVERIFY(!panel.list->OutItems(i)->TouchMode());
        QCOMPARE(pictureOf(panel.list->OutItems(i), u"Img_Power"_s), u"Power_OFF"_s);
    }

    // Back in touch mode nothing is switched; rows of a new Add take the mode.
    panel.list->OutAll(true);
    panel.list->setDevParam({{}, true});
    QVERIFY(panel.list->OutItems(1)->isOn());
    panel.list->setDevParam({{}, false});
    panel.list->Add(2, 0, 0, 0, 0);
    QVERIFY(!panel.list->OutItems(1)->TouchMode());
}

void TestCtrlList::restsAtTheOwnersRightEdge()
{
    Panel panel;
    // Closed at start: x is the owner width 1024, with width 360 and the owner's height.
    QCOMPARE(panel.list->geometry(), QRect(1024, 0, 360, 768));

    bool slid = false;
    panel.list->setAppearedWait(true, &panel.owner, [&] { slid = true; });
    QVERIFY(panel.list->Appeared());
    QVERIFY(!slid); // runs on, the continuation waits for the slide's end
    QTRY_VERIFY(slid);
    // Open position is 1024 − 360 = 664.
    QCOMPARE(panel.list->x(), 664);

    panel.owner.resize(800, 600);
    panel.list->CtrlListResize();
    // After the owner shrinks, the resting place is recomputed: 800 − 360 = 440, height 600.
    QCOMPARE(panel.list->geometry(), QRect(440, 0, 360, 600));

    panel.list->setAppeared(false); // returns at once, then slides
    // Still short of 800 just after the call, so closing is animated.
    QVERIFY(panel.list->x() < 800);
    QTRY_COMPARE(panel.list->x(), 800);
}

void TestCtrlList::appearedToItsValueStartsNoSlide()
{
    Panel panel;
    // The first QPropertyAnimation child found is used as the slide.
    auto *slide = panel.list->findChild<QPropertyAnimation *>();
    QVERIFY(slide);

    // Already closed, so closing again starts nothing.
    panel.list->setAppeared(false);
    QCOMPARE(slide->state(), QAbstractAnimation::Stopped);
    bool continued = false;
    panel.list->setAppearedWait(false, &panel.owner, [&] { continued = true; });
    QVERIFY(continued); // no slide to wait for
    QCOMPARE(panel.list->x(), 1024);

    panel.list->setAppeared(true);
    // A change of state starts the slide within the call.
    QCOMPARE(slide->state(), QAbstractAnimation::Running);
    QTRY_COMPARE(slide->state(), QAbstractAnimation::Stopped);
    // Repeating the state already reached starts no slide and keeps x at 664.
    panel.list->setAppeared(true);
    QCOMPARE(slide->state(), QAbstractAnimation::Stopped);
    QCOMPARE(panel.list->x(), 664);
}

void TestCtrlList::waitEndsWhenTheSlideIsTakenOver()
{
    Panel panel;
    bool continued = false;
    // The continuation is held until the opening slide ends.
    panel.list->setAppearedWait(true, &panel.owner, [&] { continued = true; });
    QVERIFY(!continued);
    panel.list->setAppeared(false); // a second slide takes the first over
    // The takeover runs the held continuation inside the second call.
    QVERIFY(continued);
    QTRY_COMPARE(panel.list->x(), 1024);
}

void TestCtrlList::clickFunnelReportsEveryPart_data()
{
    // The kind is kept as int in the data and cast to TIOTYPE when read.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("partName");
    QTest::addColumn<int>("tag");

    // Expected tags: 0 background, 1 power or output button, 2 name, 3 picture, 4 task clock, 7
    // PWM frequency, 10 infrared button, 11 infrared edit.
    QTest::newRow("output background") << int(IO_OUT) << u"Img_Back"_s << 0;
    QTest::newRow("output power") << int(IO_OUT) << u"Img_Power"_s << 1;
    QTest::newRow("output name") << int(IO_OUT) << u"Lbl_Name"_s << 2;
    QTest::newRow("output picture") << int(IO_OUT) << u"Img_Img"_s << 3;
    QTest::newRow("output task clock") << int(IO_OUT) << u"Tmg_Task"_s << 4;
    QTest::newRow("input background") << int(IO_IN) << u"Img_Back"_s << 0;
    QTest::newRow("input name") << int(IO_IN) << u"Lbl_Name"_s << 2;
    QTest::newRow("input picture") << int(IO_IN) << u"Img_Img"_s << 3;
    QTest::newRow("PWM frequency box") << int(IO_PWM) << u"Img_PWMText"_s << 7;
    QTest::newRow("PWM name") << int(IO_PWM) << u"Lbl_Name"_s << 2;
    QTest::newRow("register picture") << int(IO_REG) << u"Img_Img"_s << 3;
    QTest::newRow("register background") << int(IO_REG) << u"Img_Back"_s << 0;
    QTest::newRow("infrared button") << int(IO_Red) << u"Img_Power"_s << 10;
    QTest::newRow("infrared edit") << int(IO_Red) << u"Tmg_Edit"_s << 11;
    QTest::newRow("infrared name") << int(IO_Red) << u"Lbl_Name"_s << 2;
}

void TestCtrlList::clickFunnelReportsEveryPart()
{
    QFETCH(int, kind);
    QFETCH(QString, partName);
    QFETCH(int, tag);

    Panel panel;
    // Two of each kind, so the clicked row is index 1 and not the default 0.
    panel.list->Add(2, 2, 2, 2, 2);
    QSignalSpy clicks(panel.list, &TZEL_IOTCtrlList::OnIOTCtrlClick);
    QWidget *clicked = part(lookup(*panel.list, TIOTYPE(kind), 1), partName);

    click(clicked);

    QCOMPARE(clicks.count(), 1);
    // Arguments in order: clicked part, row index, tag, kind. NowCtrl records the index and kind.
    QCOMPARE(clicks[0][0].value<QObject *>(), clicked);
    QCOMPARE(clicks[0][1].toInt(), 1);
    QCOMPARE(clicks[0][2].toInt(), tag);
    QCOMPARE(clicks[0][3].value<TIOTYPE>(), TIOTYPE(kind));
    QCOMPARE(panel.list->NowCtrl.TypeIndex, 1);
    QCOMPARE(panel.list->NowCtrl.IOType, TIOTYPE(kind));
}

void TestCtrlList::lockClickTogglesBeforeTheSignalAndIsKept()
{
    Panel panel;
    panel.list->Add(3, 0, 0, 0, 0);
    // Second output's lock switch; it reports tag 9.
    QWidget *lockSwitch = part(panel.list->OutItems(1), u"Tmg_Lock"_s);
    bool lockedWhenReported = false;
    connect(panel.list, &TZEL_IOTCtrlList::OnIOTCtrlClick, this,
            [&](QObject *, int index, int tag, TIOTYPE) {
                QCOMPARE(tag, 9);
                QCOMPARE(index, 1);
                // Read from within the handler, so it shows the lock state at signal time.
                lockedWhenReported = panel.list->DevParam().LockArr.value(1);
            });

    click(lockSwitch);
    QVERIFY(lockedWhenReported);
    // One entry per output row, only index 1 locked.
    QCOMPARE(panel.list->DevParam().LockArr, (QList<bool>{false, true, false}));
    QCOMPARE(pictureOf(panel.list->OutItems(1), u"Tmg_Lock"_s), u"Lock"_s);

    // Rebuilding the rows (IO change, saved start-up state) keeps the lock.
    panel.list->Add(3, 1, 0, 0, 0);
    QVERIFY(panel.list->OutItems(1)->isLock());

    // Clicking again clears the lock and shows the Unlock picture.
    click(part(panel.list->OutItems(1), u"Tmg_Lock"_s));
    QVERIFY(!panel.list->OutItems(1)->isLock());
    QCOMPARE(pictureOf(panel.list->OutItems(1), u"Tmg_Lock"_s), u"Unlock"_s);
}

void TestCtrlList::titleButtonsReportNoControl_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("tag");
    // Title buttons report 5 for the light menu and 6 for device settings.
    QTest::newRow("light menu") << u"Img_Light"_s << 5;
    QTest::newRow("device settings") << u"Img_Edit"_s << 6;
}

void TestCtrlList::titleButtonsReportNoControl()
{
    QFETCH(QString, button);
    QFETCH(int, tag);

    Panel panel;
    panel.list->Add(1, 0, 0, 0, 0);
    // A prior row click fills NowCtrl, which the title click must replace.
    click(part(panel.list->OutItems(0), u"Img_Img"_s));
    QSignalSpy clicks(panel.list, &TZEL_IOTCtrlList::OnIOTCtrlClick);
    QWidget *title = panel.list->findChild<QWidget *>(u"rctngl_Title"_s);
    QWidget *pressed = part(title, button);

    click(pressed);

    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks[0][0].value<QObject *>(), pressed);
    // Index -1 and IO_NIL in the signal, while NowCtrl.TypeIndex reads 65535.
    QCOMPARE(clicks[0][1].toInt(), -1);
    QCOMPARE(clicks[0][2].toInt(), tag);
    QCOMPARE(clicks[0][3].value<TIOTYPE>(), IO_NIL);
    QCOMPARE(panel.list->NowCtrl.TypeIndex, 65535);
    QCOMPARE(panel.list->NowCtrl.IOType, IO_NIL);
    // For the light menu, Img_Light() must return the pressed widget.
    if (tag == 5)
        QCOMPARE(static_cast<QWidget *>(panel.list->Img_Light()), pressed);
}

void TestCtrlList::partsWithoutClickReportNothing()
{
    Panel panel;
    panel.list->Add(0, 1, 0, 1, 0);
    QSignalSpy clicks(panel.list, &TZEL_IOTCtrlList::OnIOTCtrlClick);

    // These parts (input signal picture, register value box and label) send no click signal.
    click(part(panel.list->InItems(0), u"Img_Signal"_s));
    click(part(panel.list->REGItems(0), u"Img_REGText"_s));
    click(part(panel.list->REGItems(0), u"Lbl_REGText"_s));

    QCOMPARE(clicks.count(), 0);
}

// A device reply handled while a click is being handled (a dialog's event
// loop) may rebuild the panel or remove the clicked slot.
void TestCtrlList::rowsRemovedInsideTheirOwnClick()
{
    Panel panel;
    // The handler removes the clicked infrared slot itself (Byte(index + 1) is its slot number),
    // and for other kinds it rebuilds the panel, destroying the clicked row.
    panel.list->Add(2, 0, 0, 0, 2);
    connect(panel.list, &TZEL_IOTCtrlList::OnIOTCtrlClick, this,
            [&](QObject *, int index, int, TIOTYPE kind) {
                if (kind == IO_Red)
                    panel.list->RemoveRed(Byte(index + 1));
                else
                    panel.list->Add(1, 1, 0, 0, 0);
            });

    // Shown and exposed first, so clicks through the window handle reach the widgets.
    panel.owner.show();
    panel.list->setAppeared(true);
    panel.list->CtrlListResize(); // straight to the resting place
    QVERIFY(QTest::qWaitForWindowExposed(&panel.owner));
    // Through the window, as the platform delivers a click.
    const auto clickOnScreen = [&](QWidget *target) {
        // The centre of the target in owner coordinates, as the window handle expects.
        const QPoint at = target->mapTo(&panel.owner, target->rect().center());
        QTest::mouseClick(panel.owner.windowHandle(), Qt::LeftButton, {}, at);
    };

    clickOnScreen(part(panel.list->RedItems(1), u"Img_Power"_s));
    // The slot whose button was clicked is gone; one remains.
    QCOMPARE(panel.list->RedCount(), 1);
    clickOnScreen(part(panel.list->OutItems(0), u"Lbl_Name"_s));
    // Add(1, 1, 0, 0, 0): output header, output, input header, input make 4 rows.
    QCOMPARE(panel.list->rowCount(), 4);
    // Widgets queued for deletion are destroyed here, and the panel must still give its input row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(panel.list->InItems(0));
}

void TestCtrlList::textsFollowTheLanguage()
{
    Panel panel;
    panel.list->Add(1, 0, 0, 0, 1);
    TZEL_IOTOutCtrl *out = panel.list->OutItems(0);
    out->setIOName({5, 0, u"Pump"_s});
    auto *title = panel.list->findChild<QWidget *>(u"rctngl_Title"_s)->findChild<QLabel *>(u"Lbl_Name"_s);
    QCOMPARE(title->text(), u"Control"_s);
    // An unnamed infrared row shows the default name.
    QCOMPARE(panel.list->RedItems(0)->CtrlName(), u"No name"_s);

    LangInit();
    LangSelect(LangCn);
    // Switches back to English on leaving, even after an early return from a failing QCOMPARE.
    auto backToEnglish = qScopeGuard([] { LangSelect(LangEn); });

    // QTRY lets the texts change after queued events.
    QTRY_COMPARE(title->text(), u"控 制"_s);
    QCOMPARE(headerText(*panel.list, 0), u"输 出"_s);
    // Row 2 is the infrared header after the output header and one output.
    QCOMPARE(headerText(*panel.list, 2), u"红外"_s);
    QCOMPARE(panel.list->RedItems(0)->CtrlName(), u"未命名"_s);
    // A set name is kept as given.
    QCOMPARE(out->CtrlName(), u"Pump"_s);

    // Rows made while Chinese is current start in Chinese.
    panel.list->AddRed(2);
    // Slot 2 gives a new row at index 1.
    QCOMPARE(panel.list->RedItems(1)->CtrlName(), u"未命名"_s);

    LangSelect(LangEn);
    QTRY_COMPARE(title->text(), u"Control"_s);
    QCOMPARE(headerText(*panel.list, 0), u"Output"_s);
    // The row made under Chinese follows the switch back.
    QCOMPARE(panel.list->RedItems(1)->CtrlName(), u"No name"_s);
}

// Builds the application object widgets need and runs each private slot.
QTEST_MAIN(TestCtrlList)
#include "tst_ctrllist.moc"
