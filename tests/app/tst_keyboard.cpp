// The window driven by the keys alone, against a simulated device on
// 127.0.0.1: Tab, the arrows, Space, Enter, Delete, Escape and the window's
// shortcuts reach every step a mouse user takes, each step checked on the
// device and in program.ini; the focus ring shows for the keyboard only.

#include "PanelHarness.h"

#include "AppPaths.h"
#include "ControlPanel.h"
#include "DeviceListView.h"
#include "DeviceRequest.h"
#include "DeviceRow.h"
#include "FocusRing.h"
#include "Language.h"
#include "MacAddress.h"
#include "MainWindow.h"
#include "OutputRow.h"
#include "PwmRow.h"
#include "SimDevice.h"
#include "Skin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_Keyboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keysOnly_deviceOutputsPwmTasksLanguageAndLock();
    void keysOnly_jogHeldBySpace();
    void keysOnly_removeDeviceAfterTheQuestion();
    void tab_staysInThePopupAndEscapeGoesBack();
    void tab_readsTaskPopupsTopToBottom();
    void tab_duringThePanelSlide();
    void languageButton_keepsThePage();
    void shortcuts_pagesSearchAndQuit();
    void focusRing_showsForTheKeyboardOnly();

private:
    // A key pressed and released where the focus is, as a person types it.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {});
    void type(const QString &text);
    // Presses Tab until `name` has the focus; fails after a full round.
    bool tabTo(const QString &name, Qt::Key direction = Qt::Key_Tab);
    QWidget *focused() const { return QApplication::focusWidget(); }
    QWidget *w(const QString &name) const { return m_harness->named(name); }
    void addDeviceByKeys();
    void openDeviceByKeys();
    QByteArray ini() const;

    std::unique_ptr<PanelHarness> m_harness;
};

void tst_Keyboard::init()
{
    m_harness = std::make_unique<PanelHarness>();
    MainWindow &window = m_harness->window();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

void tst_Keyboard::cleanup()
{
    m_harness.reset();
}

void tst_Keyboard::key(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    // An open popup window (the picture chooser) takes the keyboard, as on a desktop.
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = focused() ? focused() : &m_harness->window();
    QTest::keyClick(target, k, modifiers);
}

void tst_Keyboard::type(const QString &text)
{
    QTest::keyClicks(focused(), text);
}

bool tst_Keyboard::tabTo(const QString &name, Qt::Key direction)
{
    QStringList visited;
    for (int step = 0; step < 80; ++step) {
        if (focused() && focused()->objectName() == name)
            return true;
        key(direction);
        visited << (focused() ? focused()->objectName() : u"-"_s);
    }
    qWarning("Tab never reaches %s: %s", qPrintable(name), qPrintable(visited.mid(0, 40).join(u' ')));
    return false;
}

QByteArray tst_Keyboard::ini() const
{
    QFile file(QDir(AppPaths::dataDir()).filePath(u"program.ini"_s));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The add popup, filled from the keyboard: MAC, address, password, port, Enter.
void tst_Keyboard::addDeviceByKeys()
{
    QVERIFY(tabTo(u"addDeviceButton"_s));
    key(Qt::Key_Space);
    QTRY_VERIFY(w(u"addDevicePopup"_s)->isVisible());
    QCOMPARE(focused()->objectName(), u"addDeviceMacEdit"_s);
    static_cast<QLineEdit *>(focused())->selectAll();
    type(MacAddress::toText(m_harness->device().config().mac));
    key(Qt::Key_Tab);
    type(u"127.0.0.1"_s);
    key(Qt::Key_Tab);
    type(m_harness->device().password());
    key(Qt::Key_Tab);
    type(QString::number(m_harness->devicePort()));
    key(Qt::Key_Return);
    QVERIFY(w(u"addDevicePopup"_s)->isHidden());
    QVERIFY(m_harness->session());
    QTRY_COMPARE_WITH_TIMEOUT(m_harness->session()->linkState(), LinkState::Online, 5000);
}

// The list's arrows to the device, Enter: the panel opens and reads it.
void tst_Keyboard::openDeviceByKeys()
{
    QVERIFY(tabTo(u"rowHost"_s));
    key(Qt::Key_Home);
    DeviceListView &list = m_harness->devList();
    while (list.row(list.currentIndex()) != m_harness->session() && list.currentIndex() < list.count() - 1)
        key(Qt::Key_Down);
    QCOMPARE(list.row(list.currentIndex()), m_harness->session());
    key(Qt::Key_Return);
    ControlPanel &panel = m_harness->panel();
    QTRY_VERIFY_WITH_TIMEOUT(panel.isOpen() && panel.outputCount() > 0 && DeviceRequest::lastSentCode == 0, 5000);
    // Its slide in ends.
    QTRY_COMPARE(panel.x() + panel.width(), w(u"devicePage"_s)->width());
}

void tst_Keyboard::keysOnly_deviceOutputsPwmTasksLanguageAndLock()
{
    SimDevice &device = m_harness->device();
    addDeviceByKeys();
    openDeviceByKeys();

    // An output on and off with Space; Down moves to the next output.
    QVERIFY(tabTo(u"powerButton"_s));
    QCOMPARE(focused()->parentWidget(), m_harness->panel().outputRow(0));
    key(Qt::Key_Space);
    QTRY_VERIFY(device.outputs().value(0));
    QTRY_VERIFY(m_harness->panel().outputRow(0)->isOn());
    key(Qt::Key_Space);
    QTRY_VERIFY(!device.outputs().value(0));
    key(Qt::Key_Down);
    QCOMPARE(focused()->parentWidget(), m_harness->panel().outputRow(1));
    QCOMPARE(focused()->objectName(), u"powerButton"_s);
    key(Qt::Key_Space);
    QTRY_VERIFY(device.outputs().value(1));

    // A channel's picture from the chooser: arrows and Enter.
    key(Qt::Key_Up);
    QVERIFY(tabTo(u"channelPicture"_s, Qt::Key_Backtab));
    QCOMPARE(focused()->parentWidget(), m_harness->panel().outputRow(0));
    key(Qt::Key_Space);
    QTRY_VERIFY(QApplication::activePopupWidget());
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Right);
    key(Qt::Key_Return);
    QVERIFY(!QApplication::activePopupWidget());
    QTRY_COMPARE(int(device.names(ChannelOutput).value(0).pictureIndex), 3);
    // The keyboard is back on the picture that opened the chooser.
    QTRY_VERIFY(focused());
    QCOMPARE(focused()->objectName(), u"channelPicture"_s);

    // The PWM duty with the arrows of its slider.
    QVERIFY(tabTo(u"dutySlider"_s));
    const int duty = static_cast<QSlider *>(focused())->value();
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_Right);
    QTRY_COMPARE(int(device.pwm().value(0).duty), duty + 5);

    // A timed task: the clock of output 1, Add, OK.
    QVERIFY(tabTo(u"tasksButton"_s));
    QCOMPARE(focused()->parentWidget(), m_harness->panel().outputRow(0));
    QWidget *opener = focused();
    key(Qt::Key_Space);
    QTRY_VERIFY(w(u"tasksPopup"_s)->isVisible());
    QVERIFY(tabTo(u"tasksAddButton"_s));
    key(Qt::Key_Space);
    QVERIFY(w(u"newTaskPopup"_s)->isVisible());
    QVERIFY(tabTo(u"newTaskOkButton"_s));
    key(Qt::Key_Return);
    QTRY_COMPARE(device.tasks().size(), 1);
    QVERIFY(device.tasks().first().command.startsWith(DeviceRequest::outputOn(1)));
    // Delete on the task, after the question.
    QTRY_VERIFY(w(u"taskList"_s)->findChild<QWidget *>(u"taskDeleteButton"_s));
    QVERIFY(tabTo(u"taskDeleteButton"_s));
    m_harness->dialogs().answerQuestion(true);
    key(Qt::Key_Delete);
    QCOMPARE(m_harness->dialogs().questions(), QStringList{u"Are you sure to remove?"_s});
    QTRY_VERIFY(device.tasks().isEmpty());
    // Escape closes the popup and gives the focus back to the clock.
    key(Qt::Key_Escape);
    QVERIFY(w(u"tasksPopup"_s)->isHidden());
    QCOMPARE(focused(), opener);

    // The language, on the More page (the second tab of the trimmed bar).
    key(Qt::Key_2, Qt::ControlModifier);
    QTRY_VERIFY(w(u"morePage"_s)->isVisible());
    QVERIFY(tabTo(u"languageSwitch"_s));
    key(Qt::Key_Space);
    QCOMPARE(Language::current(), Language::Chinese);

    // Lock with Ctrl+L, unlock by typing the password and Enter.
    m_harness->dialogs().answerInput(u"kb1"_s);
    key(Qt::Key_L, Qt::ControlModifier);
    QVERIFY(m_harness->window().isScreenLocked());
    QCOMPARE(m_harness->dialogs().messages().size(), 1);
    QVERIFY(ini().contains("Lock=kb1"));
    QCOMPARE(focused()->objectName(), u"lockPasswordEdit"_s);
    key(Qt::Key_Tab);
    QVERIFY2(focused()->objectName() == u"unlockButton" || focused()->objectName() == u"lockPasswordEdit",
             qPrintable(focused()->objectName()));
    QVERIFY(tabTo(u"lockPasswordEdit"_s));
    type(u"kb1"_s);
    key(Qt::Key_Return);
    QVERIFY(!m_harness->window().isScreenLocked());

    // The language reaches program.ini when the window closes.
    m_harness->closeWindow();
    QVERIFY2(ini().contains("Language=1"), ini().constData());
}

void tst_Keyboard::keysOnly_jogHeldBySpace()
{
    SimDevice &device = m_harness->device();
    addDeviceByKeys();
    openDeviceByKeys();
    // Jog mode from the panel's menu.
    QVERIFY(tabTo(u"panelMenuButton"_s));
    key(Qt::Key_Space);
    QVERIFY(w(u"panelMenu"_s)->isVisible());
    QVERIFY(tabTo(u"touchModeButton"_s));
    key(Qt::Key_Space);
    QTRY_VERIFY(!m_harness->session()->panelOptions().touchMode);
    key(Qt::Key_Escape);
    QVERIFY(w(u"panelMenu"_s)->isHidden());

    // The output is on while Space is held, repeats included, and off when it is let go.
    QVERIFY(tabTo(u"powerButton"_s));
    QWidget *power = focused();
    QTest::keyPress(power, Qt::Key_Space);
    QTRY_VERIFY(device.outputs().value(0));
    QTest::keyPress(power, Qt::Key_Space, {}, -1);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, {}, u" "_s, true);
    QApplication::sendEvent(power, &repeat);
    QTest::qWait(100);
    QVERIFY(device.outputs().value(0));
    QTest::keyRelease(power, Qt::Key_Space);
    QTRY_VERIFY(!device.outputs().value(0));

    // Held while the focus leaves: the output goes off as well.
    QTest::keyPress(power, Qt::Key_Space);
    QTRY_VERIFY(device.outputs().value(0));
    key(Qt::Key_Down);
    QTRY_VERIFY(!device.outputs().value(0));
}

void tst_Keyboard::keysOnly_removeDeviceAfterTheQuestion()
{
    addDeviceByKeys();
    // Kept in program.ini, as from an earlier run.
    m_harness->closeWindow();
    const QByteArray mac = MacAddress::toText(m_harness->device().config().mac).toLatin1();
    QVERIFY(ini().contains(mac));
    QVERIFY(ini().contains("DevListCount=1"));
    m_harness->openWindow();
    m_harness->window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_harness->window()));
    QVERIFY(tabTo(u"removeModeButton"_s));
    key(Qt::Key_Space);
    QVERIFY(m_harness->devList().isRemoveMode());
    QVERIFY(tabTo(u"rowHost"_s));
    DeviceListView &list = m_harness->devList();
    list.setCurrentIndex(m_harness->session()->listIndex());
    const int before = list.count();

    // No: nothing changes.
    m_harness->dialogs().answerQuestion(false);
    key(Qt::Key_Delete);
    QCOMPARE(m_harness->dialogs().questions(), QStringList{u"Are you sure to remove?"_s});
    QTest::qWait(DeviceRow::RemoveFadeMs + 100);
    QCOMPARE(list.count(), before);

    m_harness->dialogs().clearShown();
    m_harness->dialogs().answerQuestion(true);
    key(Qt::Key_Delete);
    QTRY_COMPARE(list.count(), before - 1);
    // The list is saved at once; the old section stays behind its count.
    QTRY_VERIFY2(ini().contains("DevListCount=0"), ini().constData());
    // The keyboard stays in the list.
    QCOMPARE(focused(), list.rowArea());
}

void tst_Keyboard::tab_staysInThePopupAndEscapeGoesBack()
{
    QVERIFY(tabTo(u"addDeviceButton"_s));
    QWidget *opener = focused();
    key(Qt::Key_Return);
    QWidget *popup = w(u"addDevicePopup"_s);
    QVERIFY(popup->isVisible());
    // A full round of Tab and of Backtab visits only the popup's controls.
    QSet<QString> visited;
    for (int i = 0; i < 12; ++i) {
        key(Qt::Key_Tab);
        QVERIFY2(popup->isAncestorOf(focused()), qPrintable(focused()->objectName()));
        visited.insert(focused()->objectName());
    }
    for (int i = 0; i < 12; ++i) {
        key(Qt::Key_Backtab);
        QVERIFY2(popup->isAncestorOf(focused()), qPrintable(focused()->objectName()));
    }
    for (const char *control : {"addDeviceCloseCross", "addDeviceMacEdit", "addDeviceHostEdit",
                                "addDevicePasswordEdit", "addDevicePortEdit", "addDeviceOkButton",
                                "addDeviceCancelButton"})
        QVERIFY2(visited.contains(QString::fromLatin1(control)), control);
    key(Qt::Key_Escape);
    QVERIFY(popup->isHidden());
    QCOMPARE(focused(), opener);
}

// The task rows and the task form are built after their popups' buttons;
// Tab still goes from the title's cross through them to the buttons.
void tst_Keyboard::tab_readsTaskPopupsTopToBottom()
{
    addDeviceByKeys();
    openDeviceByKeys();
    QVERIFY(tabTo(u"tasksButton"_s));
    key(Qt::Key_Space);
    QTRY_VERIFY(w(u"tasksPopup"_s)->isVisible());
    QVERIFY(tabTo(u"tasksAddButton"_s));
    key(Qt::Key_Space);
    QVERIFY(w(u"newTaskPopup"_s)->isVisible());
    QCOMPARE(focused()->objectName(), u"newTaskCloseCross"_s);
    key(Qt::Key_Tab);
    QVERIFY2(w(u"newTaskForm"_s)->isAncestorOf(focused()), qPrintable(focused()->objectName()));
    QStringList round{focused()->objectName()};
    while (focused()->objectName() != u"newTaskCloseCross" && round.size() < 30) {
        key(Qt::Key_Tab);
        round << focused()->objectName();
    }
    QCOMPARE(round.mid(round.size() - 3),
             (QStringList{u"newTaskOkButton"_s, u"newTaskCancelButton"_s, u"newTaskCloseCross"_s}));
    QVERIFY2(round.contains(u"newTaskCommand1Radio"_s) && round.contains(u"newTaskDay6Switch"_s), qPrintable(round.join(u' ')));

    key(Qt::Key_Backtab);
    key(Qt::Key_Backtab);
    QCOMPARE(focused()->objectName(), u"newTaskOkButton"_s);
    key(Qt::Key_Return);
    QTRY_VERIFY(w(u"taskList"_s)->findChild<QWidget *>(u"taskOnSwitch"_s));
    QVERIFY(tabTo(u"tasksCloseCross"_s));
    key(Qt::Key_Tab);
    QVERIFY2(w(u"taskList"_s)->isAncestorOf(focused()), qPrintable(focused()->objectName()));
}

// Tab pressed as the panel slides in goes to its first control, not past
// those still outside the page.
void tst_Keyboard::tab_duringThePanelSlide()
{
    addDeviceByKeys();
    QVERIFY(tabTo(u"rowHost"_s));
    key(Qt::Key_Home);
    key(Qt::Key_Return);
    ControlPanel &panel = m_harness->panel();
    QTRY_VERIFY(panel.isOpen() && panel.outputCount() > 0);
    QVERIFY(panel.x() + panel.width() > w(u"devicePage"_s)->width());
    QStringList stops;
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Tab);
        stops << focused()->objectName();
    }
    QCOMPARE(stops, (QStringList{u"panelMenuButton"_s, u"deviceSettingsButton"_s, u"channelPicture"_s}));
    QCOMPARE(focused()->parentWidget(), panel.outputRow(0));
}

// CN in the left bar changes the language only: the open device, the page's
// Tab stops and the Device tab's shortcut stay as they were.
void tst_Keyboard::languageButton_keepsThePage()
{
    addDeviceByKeys();
    openDeviceByKeys();
    QVERIFY(tabTo(u"chineseButton"_s));
    key(Qt::Key_Space);
    QCOMPARE(Language::current(), Language::Chinese);
    QVERIFY(tabTo(u"powerButton"_s));
    key(Qt::Key_Space);
    QTRY_VERIFY(m_harness->device().outputs().value(0));
    key(Qt::Key_1, Qt::ControlModifier);
    QVERIFY(m_harness->panel().isOpen());
}

void tst_Keyboard::shortcuts_pagesSearchAndQuit()
{
    MainWindow &window = m_harness->window();
    key(Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(window.currentPage(), 4); // More: the second tab of the trimmed bar
    key(Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(window.currentPage(), 1);
    key(Qt::Key_3, Qt::ControlModifier); // no third tab shown: nothing
    QCOMPARE(window.currentPage(), 1);

    // F5 and Ctrl+R search again, as the refresh button does.
    for (const auto &[k, modifiers] : {std::pair{Qt::Key_F5, Qt::KeyboardModifiers{}},
                                       std::pair{Qt::Key_R, Qt::KeyboardModifiers{Qt::ControlModifier}}}) {
        key(k, modifiers);
        QVERIFY(w(u"searchOverlay"_s)->isVisible());
        QTRY_VERIFY(w(u"searchOverlay"_s)->isHidden());
    }
    // Under a popup the shortcuts do what the mouse can: nothing.
    window.showPopup(MainWindow::PopupAddDevice);
    key(Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(window.currentPage(), 1);
    key(Qt::Key_Escape);

    QVERIFY(window.isVisible());
    key(Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window.isVisible());
}

void tst_Keyboard::focusRing_showsForTheKeyboardOnly()
{
    auto *ring = m_harness->window().findChild<FocusRing *>();
    QVERIFY(ring);
    QVERIFY(!ring->target());
    QVERIFY(tabTo(u"addDeviceButton"_s));
    QWidget *button = focused();
    QCOMPARE(ring->target(), button);
    const QRect around(button->mapTo(ring->parentWidget(), QPoint(0, 0)), button->size());
    QVERIFY(ring->geometry().contains(around));
    // Orange, drawn over whatever lies beneath.
    const QImage shot = m_harness->window().grab().toImage();
    const QPoint edge = ring->mapTo(&m_harness->window(), QPoint(1, ring->height() / 2));
    QCOMPARE(shot.pixelColor(edge).rgb(), SkinColor::Orange.rgb());

    // The first mouse press hides it; the next key brings it back.
    QTest::mousePress(w(u"leftBar"_s), Qt::LeftButton, {}, QPoint(5, 400));
    QTest::mouseRelease(w(u"leftBar"_s), Qt::LeftButton, {}, QPoint(5, 400));
    QVERIFY(!ring->target());
    key(Qt::Key_Tab);
    QVERIFY(ring->target());
}

QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
