// The main window in process, offscreen, with scripted dialogs: start-up,
// page switch, popups and overlays, lock screen, language, device settings
// rules and the Enter key.

#include "AppPaths.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "FakeDialogs.h"
#include "ImageSwitch.h"
#include "Language.h"
#include "LanSearch.h"
#include "MainWindow.h"
#include "NetTestUtil.h"
#include "Platform.h"
#include "RowParts.h"
#include "SettingsFile.h"
#include "ShellUi.h"
#include "Skin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
// True only for a control that exists and has not been hidden itself. A null pointer from a failed
// lookup counts as not shown, so a check on an absent control fails instead of crashing.
// isHidden() reads the widget's own flag, not its parents', so a control inside a hidden popup can
// still count as shown.
bool shown(const QWidget *w)
{
    return w && !w->isHidden();
}

// Every text a user reads, keyed by the control that shows it.
QHash<const QObject *, QString> visibleTexts(const QWidget *root)
{
    // Labels and buttons give their text, line edits their placeholder, and combo boxes all their
    // items. A control that is more than one of these keeps the value inserted last.
    QHash<const QObject *, QString> texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        texts.insert(label, label->text());
    for (const QAbstractButton *button : root->findChildren<QAbstractButton *>())
        texts.insert(button, button->text());
    for (const QLineEdit *edit : root->findChildren<QLineEdit *>())
        texts.insert(edit, edit->placeholderText());
    // Items are joined with "|" in list order, so a reordered or retranslated item changes the
    // value. An empty combo gives an empty string.
    for (const QComboBox *combo : root->findChildren<QComboBox *>()) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        texts.insert(combo, items.join(u'|'));
    }
    return texts;
}
} // namespace

// Each test starts from a fresh temporary data folder, a new settings file and scripted dialogs,
// then opens its own window. Nothing carries over between tests except what a test writes itself.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startup_buildsTheTrimmedWindow();
    void startup_namedControlsExist();
    void startup_objectNamesAreUnique();
    void startup_afterFirstFrameBuildsTheSameWindow();
    void startup_firstRowsComeBeforeTheRest();
    void startup_lockedWindowPaintsNoRowBeforeItsLock();
    void startup_searchPortHeld();
    void startup_lockText_data();
    void startup_lockText();
    void searchOverlay_endsWithTheTimeOut();
    void overlays_secondShowWinsAndTheyAreIndependent();

    void pageSwitch_currentTabDoesNothing();
    void pageSwitch_fastClicksLeaveTheLastPage_data();
    void pageSwitch_fastClicksLeaveTheLastPage();
    void langButtons_selectOnceAndFollowTheSwitch();
    void language_retranslatesEveryTextAndBack();

    void popups_taskAddReturnsToTaskList();
    void taskAdd_clockNeverAnswersIsReported();
    void popups_escapeClosesAll();
    void popups_dimmerClickCloses();
    void popups_otherCloseHidesDimmer();
    void popups_textPopupsTakeTheKeyboard_data();
    void popups_textPopupsTakeTheKeyboard();

    void lock_asksStoresAndUnlocks();
    void lock_storedPasswordLocksAtOnce();
    void lock_emptyOrCancelledEntry();
    void lock_reminderInChinese();
    void unlockScreen_removesStoredPassword();
    void lock_failedSaveIsReported();

    void ioSplit_data();
    void ioSplit();
    void ioSplit_notANumberFails();
    void devName_data();
    void devName();
    void devPassword_data();
    void devPassword();
    void devSettings_changeButtonsShowTheRule();
    void devSettings_noBandWhereTheActivationRowIsHidden();
    void rename_takesTheTypedName();
    void enterKey_data();
    void enterKey();
    void pickPicture_drawsOnWhite();
    void pickPicture_cancelOrUnreadableChangesNothing();

    void aboutUs_opensTheCloudPage();
    void exit_savesLanguageAndKeepsDevices();

private:
    // Creates the settings file only if it is not there yet, so a file a test wrote before is
    // kept. Then it builds and shows a window on it. `systemExtra` is written just after the
    // [System] lines, so it can add keys there or start later sections.
    MainWindow *open(const QString &systemExtra = {}, bool chinese = false,
                    MainWindow::Start start = MainWindow::Start::Now);
    // If the control is missing, the failure is recorded and only this helper returns. The calling
    // test goes on.
    void click(const QString &name);
    // `count` stored devices ("Device 1" ...), the one at `unreadable` with
    // a MAC text that cannot be read; a lock password when `lock` is set.
    StoredDevices storeDevices(int count, int unreadable, const QString &lock = {});
    // Searches recursively from the window and returns the first match, or null.
    QWidget *w(const QString &name) const { return m_window->findChild<QWidget *>(name); }
    QString iniPath() const { return m_dir->filePath(QStringLiteral("program.ini")); }

    // Declared before the window, so the window is destroyed first. cleanup() also resets the
    // members in an explicit order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<SettingsFile> m_ini;
    std::unique_ptr<MainWindow> m_window;
    // A UDP port found free at init(). It is written as UDPSCanPort so each test's search listens
    // on its own port.
    quint16 m_port = 0;
};

void tst_MainWindow::init()
{
    // A new temporary folder per test. The program's data directory points there, so no test
    // touches real files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    AppPaths::setDataDir(m_dir->path());
    m_dialogs = std::make_unique<FakeDialogs>();
    // Picked before any window opens. open() and storeDevices() both write it into the settings
    // file.
    m_port = freeUdpPort();
}

void tst_MainWindow::cleanup()
{
    // The window goes first because it was built on *m_ini and uses the fake dialogs. The URL
    // opener is cleared before the test's locals go away, because aboutUs_opensTheCloudPage
    // installs a lambda that captures one of them by reference.
    m_window.reset();
    m_ini.reset();
    m_dialogs.reset();
    Platform::setUrlOpener({});
    AppPaths::setDataDir({});
    m_dir.reset();
}

MainWindow *tst_MainWindow::open(const QString &systemExtra, bool chinese, MainWindow::Start start)
{
    // A test that stored devices or wrote its own file beforehand keeps that file. Only a missing
    // file gets the default Language/port lines.
    QFile file(iniPath());
    if (!file.exists()) {
        file.open(QIODevice::WriteOnly);
        // Language is written as 1 for Chinese and 0 for English; the extra text follows on its
        // own line.
        file.write(QStringLiteral("[System]\nLanguage=%1\nUDPSCanPort=%2\n%3\n")
                       .arg(chinese ? 1 : 0)
                       .arg(m_port)
                       .arg(systemExtra)
                       .toUtf8());
        file.close();
    }
    // The old window is destroyed before the settings object it was given is replaced, so it never
    // outlives that object.
    m_window.reset();
    m_ini = std::make_unique<SettingsFile>(iniPath());
    // The window gets the settings object by reference, a fixed loopback host, no parent and the
    // chosen start mode.
    m_window = std::make_unique<MainWindow>(*m_ini, QStringLiteral("127.0.0.1"), nullptr, start);
    m_window->show();
    return m_window.get();
}

void tst_MainWindow::click(const QString &name)
{
    QWidget *target = w(name);
    QVERIFY2(target, qPrintable(name));
    // The click goes to the control's centre, in its own coordinates.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

// Every named control and whether it shows, in the order they were made.
QStringList shownControls(const QWidget *window)
{
    // Only named controls are listed. isVisible() here includes the parents' state, unlike
    // shown(). So two builds compare equal only if every named control matches both in order and
    // in effective visibility.
    QStringList controls;
    for (const QWidget *control : window->findChildren<QWidget *>()) {
        if (!control->objectName().isEmpty())
            controls << control->objectName() + (control->isVisible() ? u" shown"_s : u" hidden"_s);
    }
    return controls;
}

// The program's own start: the first frame is the start-up cover alone, the
// rest is built behind it, and the result is the window built at once.
void tst_MainWindow::startup_afterFirstFrameBuildsTheSameWindow()
{
    // The reference: the names and visibility from a window built in its constructor.
    const QStringList builtAtOnce = shownControls(open());
    QVERIFY(m_window->isBuilt());
    // The window is closed before the file is read, so `saved` already holds whatever closing it
    // wrote.
    m_window.reset();
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();

    {
        // Closed before its first frame: it read nothing and writes nothing.
        MainWindow unshown(*m_ini, u"127.0.0.1"_s, nullptr, MainWindow::Start::AfterFirstFrame);
        // Before the first frame the window's only direct child is the start-up cover.
        QCOMPARE(unshown.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 1);
        QVERIFY(unshown.findChild<QWidget *>(u"startupCover"_s));
        QVERIFY(!unshown.isBuilt());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Leaving the scope destroyed the unshown window. The file must still equal the bytes saved
    // above.
    QCOMPARE(file.readAll(), saved);
    file.close();

    open({}, false, MainWindow::Start::AfterFirstFrame);
    // Building after the first frame takes several event-loop turns, so the check waits until the
    // window reports itself built.
    QTRY_VERIFY(m_window->isBuilt());
    QCOMPARE(shownControls(m_window.get()), builtAtOnce);
}

StoredDevices tst_MainWindow::storeDevices(int count, int unreadable, const QString &lock)
{
    QFile file(iniPath());
    // qFatal stops the whole test run, because this helper returns a value and cannot use QVERIFY.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(iniPath()));
    // Rewrites the file with only the [System] header, dropping anything an earlier open() wrote.
    // Devices and the lock are added below through SettingsFile.
    file.write(QStringLiteral("[System]\nLanguage=0\nUDPSCanPort=%1\n").arg(m_port).toUtf8());
    file.close();
    StoredDevices devs;
    for (int n = 0; n < count; ++n) {
        StoredDevice dev;
        dev.name = QStringLiteral("Device %1").arg(n + 1);
        // Readable MACs end in n as two hex digits; for example n = 10 gives "02-00-00-00-00-0a".
        // The record at `unreadable` ends in "zz", which is not hex. Passing -1 makes every record
        // readable.
        dev.macText = n == unreadable ? u"02-00-00-00-00-zz"_s : QStringLiteral("02-00-00-00-00-%1").arg(n, 2, 16, QLatin1Char('0'));
        dev.password = u"velto"_s;
        devs.append(dev);
    }
    SettingsFile ini(iniPath());
    ini.load();
    // A lock password is saved only when one is given, and any failed save aborts the run.
    if (!ini.saveDevices(devs) || (!lock.isEmpty() && !ini.saveLockPassword(lock)))
        qFatal("cannot store the devices");
    return devs;
}

// Watches the paints of device rows: `each` runs at every one; `afterFirst`
// once, queued at the first paint of the list (its rows paint in the same
// frame) ahead of what the window itself queues then.
class RowPaints : public QObject
{
public:
    // The filter is installed on the whole application, so it sees paint events of every widget.
    // It stops watching when this object is destroyed at the end of the test.
    explicit RowPaints(std::function<void()> each, std::function<void()> afterFirst = {})
        : m_each(std::move(each)), m_afterFirst(std::move(afterFirst))
    {
        qApp->installEventFilter(this);
    }
    // Row paints seen so far. It is public so a test can reset it and wait for new paints.
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false everywhere lets every paint go through; the filter only watches.
        if (event->type() != QEvent::Paint)
            return false;
        if (qobject_cast<DeviceListView *>(watched) && m_afterFirst)
            QMetaObject::invokeMethod(this, std::exchange(m_afterFirst, {}), Qt::QueuedConnection);
        // Counted per row widget paint, not per frame. One frame with five rows adds five.
        if (qobject_cast<DeviceRow *>(watched)) {
            ++count;
            if (m_each)
                m_each();
        }
        return false;
    }

private:
    std::function<void()> m_each;
    std::function<void()> m_afterFirst;
};

// With more stored devices than a screenful, the rows in view are drawn
// before the rest of the window is built; until it is, a click on a row or a
// tab does nothing. Then every readable record has its row, in order, and
// the unreadable one is kept for the next save.
void tst_MainWindow::startup_firstRowsComeBeforeTheRest()
{
    // 20 records, with the third (index 2, "Device 3") unreadable.
    const StoredDevices stored = storeDevices(20, 2);
    bool builtAtFirstRows = true;
    int rowsAtFirstRows = 0;
    // Runs once, right after the first paint of the list. It records whether the window was
    // already built and how many rows existed, then tries a row click and a tab click that must
    // both be ignored.
    RowPaints paints({}, [&] {
        builtAtFirstRows = m_window->isBuilt();
        auto *list = m_window->findChild<DeviceListView *>();
        rowsAtFirstRows = list->count();
        QVERIFY(list->row(0)->isVisible());
        clickRowPart(list->row(0), RowPart::Name);
        click(u"moreTab"_s);
    });
    open({}, false, MainWindow::Start::AfterFirstFrame);
    QTRY_VERIFY(m_window->isBuilt());
    QVERIFY(!builtAtFirstRows);
    auto *list = m_window->findChild<DeviceListView *>();
    // The rows ready at first paint are at least a screenful but fewer than the final 19. So the
    // list was not filled all at once.
    QVERIFY(rowsAtFirstRows >= list->rowsPerView());
    QVERIFY(rowsAtFirstRows < 19);
    // The clicks made before the build were ignored: still on page 1, no dialog, no row selected.
    QCOMPARE(m_window->currentPage(), 1);
    QVERIFY(m_dialogs->shown().isEmpty());
    QCOMPARE(list->selectedIndex(), -1);

    // Expected stored order: the unreadable record moves to the end. move(2, 19) gives Device 1,
    // 2, 4 … 20, 3.
    StoredDevices readableFirst = stored;
    readableFirst.move(2, readableFirst.size() - 1);
    QCOMPARE(list->count(), 19);
    // Device 3 has no row, so the third row (index 2) holds Device 4.
    QCOMPARE(list->row(2)->name(), u"Device 4"_s);
    // All 20 records stay in storage, unreadable one included, so the next save still writes it.
    QCOMPARE(list->storedDevices().size(), 20);
    for (int n = 0; n < 20; ++n) {
        QCOMPARE(list->storedDevices().at(n).name, readableFirst.at(n).name);
        QCOMPARE(list->storedDevices().at(n).macText, readableFirst.at(n).macText);
    }
    // Now that the window is built, the same tab click switches to page 4.
    click(u"moreTab"_s);
    QCOMPARE(m_window->currentPage(), 4);
}

void tst_MainWindow::startup_lockedWindowPaintsNoRowBeforeItsLock()
{
    // 20 readable devices and a stored lock password, so the window must start locked.
    storeDevices(20, -1, u"abc"_s);
    bool watching = true;
    int rowsPaintedUnlocked = 0;
    RowPaints paints([&] {
        const QWidget *lock = m_window->findChild<QWidget *>(u"lockScreen"_s);
        // A row paint counts only while watching and while the lock screen is absent or invisible.
        // The bool adds as 0 or 1.
        rowsPaintedUnlocked += watching && (!lock || !lock->isVisible());
    });
    open({}, false, MainWindow::Start::AfterFirstFrame);
    QTRY_VERIFY(m_window->isBuilt());
    QVERIFY(m_window->isScreenLocked());
    QCOMPARE(rowsPaintedUnlocked, 0);
    // Unlocked, the rows paint: the watch had them to see.
    watching = false;
    paints.count = 0;
    // Typing the stored password and pressing unlock is the normal unlock path.
    m_window->findChild<QLineEdit *>(u"lockPasswordEdit"_s)->setText(u"abc"_s);
    click(u"unlockButton"_s);
    QVERIFY(!m_window->isScreenLocked());
    QTRY_VERIFY(paints.count > 0);
}

void tst_MainWindow::startup_buildsTheTrimmedWindow()
{
    open();
    // Window size in pixels, centred on the available area of its screen.
    QCOMPARE(m_window->size(), QSize(1024, 680));
    QCOMPARE(m_window->geometry().center(), m_window->screen()->availableGeometry().center());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tavorin mini for Windows V1.2.2"));
    QVERIFY(!shown(w(QStringLiteral("startupCover"))));
    QVERIFY(!shown(w(QStringLiteral("userTab"))));
    QVERIFY(!shown(w(QStringLiteral("messageTab"))));
    QVERIFY(shown(w(QStringLiteral("moreTab"))));
    // Vertical position of the More tab within its parent.
    QCOMPARE(w(QStringLiteral("moreTab"))->y(), 140);
    // The activation row is hidden in this window; only the cloud pages show it.
    for (const char *hidden : {"activationLabel", "activationHintLabel", "activateButton"})
        QVERIFY2(!shown(w(QString::fromLatin1(hidden))), hidden);
    // Page 1 is the device page, the one shown at start.
    QCOMPARE(m_window->currentPage(), 1);
    QVERIFY(!m_window->isScreenLocked());
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("leftBarTitleLabel"))->text(),
             QStringLiteral("Tavorin"));
    // The LAN search exists and listens on the port from the settings file.
    QVERIFY(m_window->lanSearch() && m_window->lanSearch()->isListening());
    QVERIFY(m_dialogs->messages().isEmpty());
}

void tst_MainWindow::startup_namedControlsExist()
{
    open();
    const char *const names[] = {
        "leftBar", "leftBarTitlePicture", "leftBarTitleLabel",
        "loginStatePicture", "deviceTab", "userTab", "messageTab", "moreTab",
        "chineseButton", "englishButton", "userPage", "userTitleBar",
        "messagePage", "messageTitleBar", "morePage", "moreTitleBar",
        "messageListFrame", "messageList", "messageRefreshButton", "aboutButton",
        "anonymousFeedbackSendButton", "anonymousFeedbackEdit", "contactEdit", "languageSwitch",
        "languageStateLabel", "lockScreenButton", "unlockScreenButton", "lockScreen", "lockPasswordEdit",
        "unlockButton", "startupCover", "dimmer", "searchOverlay",
        "searchSpinner", "searchTip1Label", "searchTip2Label", "loadingOverlay",
        "loadingSpinner", "tasksPopup", "tasksTitleBar", "tasksButtonBar",
        "tasksBody", "tasksCloseCross", "newTaskPopup", "newTaskTitleBar",
        "newTaskButtonBar", "newTaskBody", "newTaskCloseCross",
        "newTaskStartTimeEdit", "newTaskCalendarButton", "newTaskCalendarPopup",
        "newTaskCalendar", "newTaskScheduleCombo", "newTaskCommand1Radio",
        "newTaskCommand2Radio", "newTaskCommand3Radio", "passwordPopup",
        "accountOldPasswordEdit", "accountNewPasswordEdit", "accountRetypePasswordEdit",
        "registerPopup", "registerTitleBar", "registerButtonBar",
        "registerBody", "registerCloseCross", "registerAccountEdit",
        "registerPasswordEdit", "registerRetypeEdit", "registerNicknameEdit",
        "registerEmailEdit", "registerNameEdit", "registerPhoneEdit", "registerAddressEdit",
        "registerRemarkEdit", "deviceSettingsPopup", "deviceSettingsTitleBar",
        "deviceSettingsBody", "deviceSettingsCloseCross", "deviceNameEdit",
        "deviceOldPasswordEdit", "deviceNewPasswordEdit", "deviceRetypePasswordEdit", "activationLabel",
        "activationHintLabel", "activateButton", "devicePasswordChangeButton", "deviceNameChangeButton",
        "deviceSettingsPicture", "devicePictureNewButton", "devicePictureChangeButton",
        "outputCountSpin", "inputCountSpin", "pwmCountSpin",
        "registerCountSpin", "ioSplitAutoSaveCheck", "ioSplitChangeButton",
        "ssidCombo", "ssidSearchButton", "ssidPasswordEdit",
        "routerJoinButton", "cloudDevicesPopup", "cloudDevicesTitleBar",
        "cloudDevicesCloseCross", "cloudDeviceList", "cloudDeviceMacLabel",
        "cloudDeviceNameEdit", "cloudDevicePasswordEdit", "cloudDeviceTimeLabel",
        "cloudDevicePicture", "cloudDeviceChangeButton", "cloudDeviceRemoveButton",
        "cloudDevicesFinishButton", "cloudDeviceNewPictureButton", "cloudDeviceUploadButton",
        "renamePopup", "newNameEdit", "feedbackPopup",
        "feedbackTitleBar", "feedbackButtonBar", "feedbackBody",
        "feedbackCloseCross", "feedbackList", "feedbackEdit",
        "feedbackSendButton", "infraredLearnPopup", "learnOnceButton",
        "learnCancelButton", "addDevicePopup", "addDeviceTitleBar",
        "addDeviceButtonBar", "addDeviceBody", "addDeviceCloseCross",
        "addDeviceMacEdit", "addDeviceHostEdit", "addDevicePasswordEdit", "addDevicePortEdit",
        "panelMenu", "allOnButton", "touchModeButton", "touchModeButtonCaption",
        "addInfraredButton", "infraredMenu", "relearnButton", "removeInfraredButton",
        "loginPanel", "loginCard", "loginAccountEdit",
        "loginPasswordEdit", "rememberPasswordCheck", "autoLoginCheck",
        "loginButton", "registerLink", "accountNameLabel", "lastLoginTimeLabel",
        "lastLoginIPLabel", "profileNicknameEdit", "profileEmailEdit", "profileNameEdit",
        "profilePhoneEdit", "profileAddressEdit", "profileRemarkEdit", "changePasswordButton",
        "changeProfileButton", "feedbackButton", "feedbackBadge",
        "feedbackBadgeLabel", "logOutButton", "cloudDevicesButton", "syncToLocalButton",
        "syncToCloudButton",
    };
    // Every name must match exactly one widget. All failures are collected first, so one run lists
    // every missing or repeated name.
    QStringList missingOrTwice;
    for (const char *name : names) {
        if (m_window->findChildren<QWidget *>(QString::fromLatin1(name)).size() != 1)
            missingOrTwice << QString::fromLatin1(name);
    }
    QCOMPARE(missingOrTwice, QStringList());
}

// No objectName is given twice, except inside rows, cells and bubbles (which
// repeat by design), Qt's own "qt_" parts and the helper objects every
// skinned control carries.
void tst_MainWindow::startup_objectNamesAreUnique()
{
    // Two stored devices, so device rows exist and the exemption for repeated widgets is
    // exercised.
    open(u"DevListCount=2\n[Device0]\nName=A\nMAC=5E 8A 1C 00 01 64\nIP=0.0.0.0\n"
         "[Device1]\nName=B\nMAC=5E 8A 1C 00 01 65\nIP=0.0.0.0"_s);
    // Walks from the object itself up through its parents. Anything inside one of these classes,
    // matched by class name through inherits(), is exempt.
    const auto inRepeatedWidget = [](const QObject *o) {
        for (; o; o = o->parent()) {
            for (const char *repeated : {"DeviceRow", "ChannelRow", "TaskCell", "MessageCell",
                                         "FeedbackBubble", "AccountDeviceCell"}) {
                if (o->inherits(repeated))
                    return true;
            }
        }
        return false;
    };
    QHash<QString, int> uses;
    for (const QObject *o : m_window->findChildren<QObject *>()) {
        const QString name = o->objectName();
        // Names left out: Qt's internal "qt_" names, the skinned-control helper names, and
        // anything inside a repeated widget.
        if (!name.isEmpty() && !name.startsWith(u"qt_") && name != u"mouseFaces" && name != u"accessibleControl"
            && name != u"pictureFill" && !inRepeatedWidget(o))
            ++uses[name];
    }
    QStringList twice;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it) {
        if (it.value() > 1)
            twice << it.key();
    }
    twice.sort();
    // The failure message lists every repeated name, sorted.
    QVERIFY2(twice.isEmpty(), qPrintable(twice.join(u", ")));
}

void tst_MainWindow::startup_searchPortHeld()
{
    // Holding the search port with another socket makes the window's own bind fail.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, m_port));
    open();
    // The failure is reported once through the fake dialogs.
    QCOMPARE(m_dialogs->messages(), QStringList{QStringLiteral("1901 search port is occupied!")});
    // With no listening port the search overlay does not show, but the LanSearch object still
    // exists and start-up still finishes.
    QVERIFY(!shown(w(QStringLiteral("searchOverlay"))));
    QVERIFY(m_window->lanSearch());
    QVERIFY(!shown(w(QStringLiteral("startupCover"))));
}

void tst_MainWindow::startup_lockText_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("locked");
    // A null line makes open() append an empty line, so no Lock key is written at all.
    QTest::newRow("missing") << QString() << false;
    // A Lock key with an empty value does not lock.
    QTest::newRow("empty") << QStringLiteral("Lock=") << false;
    QTest::newRow("set") << QStringLiteral("Lock=abc") << true;
}

void tst_MainWindow::startup_lockText()
{
    QFETCH(QString, line);
    QFETCH(bool, locked);
    open(line);
    QCOMPARE(m_window->isScreenLocked(), locked);
    QCOMPARE(shown(w(QStringLiteral("lockScreen"))), locked);
    // Nothing under the lock takes the keyboard.
    QCOMPARE(w(QStringLiteral("contactEdit"))->isEnabled(), !locked);
}

void tst_MainWindow::searchOverlay_endsWithTheTimeOut()
{
    open();
    // At start the search overlay is up with its first tip.
    QWidget *overlay = w(QStringLiteral("searchOverlay"));
    QVERIFY(shown(overlay));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("searchTip1Label"))->text(),
             QStringLiteral("Search for devices ..."));
    // The login tip shows only with the cloud pages (tst_mainwindow_cloud).
    QVERIFY(m_window->findChild<QLabel *>(QStringLiteral("searchTip2Label"))->text().isEmpty());
    // Waits the search time-out plus 2000 ms of slack for the overlay to hide itself.
    QTRY_VERIFY_WITH_TIMEOUT(!shown(overlay), SearchTimeoutMs + 2000);
}

void tst_MainWindow::overlays_secondShowWinsAndTheyAreIndependent()
{
    open();
    // A second show while the overlay is already up replaces both tips.
    m_window->showSearchOverlay(true, QStringLiteral("one"), QStringLiteral("two"));
    m_window->showSearchOverlay(true, QStringLiteral("Infrared studying ..."), QStringLiteral("x"));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("searchTip1Label"))->text(),
             QStringLiteral("Infrared studying ..."));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("searchTip2Label"))->text(),
             QStringLiteral("x"));
    // The loading overlay and a popup are shown, then only the search overlay is hidden. Each must
    // keep its own state.
    m_window->showLoadingOverlay(true);
    m_window->showPopup(MainWindow::PopupFeedback);
    m_window->showSearchOverlay(false);
    QVERIFY(!shown(w(QStringLiteral("searchOverlay"))));
    QVERIFY(shown(w(QStringLiteral("loadingOverlay"))));
    QVERIFY(shown(w(QStringLiteral("feedbackPopup"))));
    m_window->showLoadingOverlay(false);
    QVERIFY(!shown(w(QStringLiteral("loadingOverlay"))));
    // The dimmer stays for the popup, which is still open.
    QVERIFY(shown(w(QStringLiteral("dimmer"))));
}

void tst_MainWindow::pageSwitch_currentTabDoesNothing()
{
    open();
    click(QStringLiteral("moreTab"));
    // Page numbers: More is 4, Device is 1. previousPage keeps the page switched away from.
    QCOMPARE(m_window->currentPage(), 4);
    QCOMPARE(m_window->previousPage(), 1);
    QWidget *more = w(QStringLiteral("morePage"));
    QVERIFY(shown(more));
    // The new page slides in, so the check waits until it settles at x = 230.
    QTRY_COMPARE(more->pos(), QPoint(230, 0));
    // The old page is hidden only once the slide ends.
    QTRY_VERIFY(!shown(w(QStringLiteral("devicePage"))));
    // The tab buttons mark the current page with a "selected" property.
    QVERIFY(w(QStringLiteral("moreTab"))->property("selected").toBool());
    QVERIFY(!w(QStringLiteral("deviceTab"))->property("selected").toBool());

    // A click on the tab already current changes nothing. If it counted as a switch, previousPage
    // would become 4.
    click(QStringLiteral("moreTab"));
    QCOMPARE(m_window->previousPage(), 1); // a second click was not taken as a switch

    click(QStringLiteral("deviceTab"));
    QCOMPARE(m_window->currentPage(), 1);
    QCOMPARE(m_window->previousPage(), 4);
    QVERIFY(shown(w(QStringLiteral("devicePage"))));
    // Going back, the More page is hidden after its slide out.
    QTRY_VERIFY(!shown(more));
}

void tst_MainWindow::pageSwitch_fastClicksLeaveTheLastPage_data()
{
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("page");
    // Each row gives the tabs clicked in order and the one page that must be left in front.
    QTest::newRow("More then Device") << QStringList{u"moreTab"_s, u"deviceTab"_s} << u"devicePage"_s;
    QTest::newRow("More, Device, More")
        << QStringList{u"moreTab"_s, u"deviceTab"_s, u"moreTab"_s} << u"morePage"_s;
}

void tst_MainWindow::pageSwitch_fastClicksLeaveTheLastPage()
{
    QFETCH(QStringList, tabs);
    QFETCH(QString, page);
    open();
    // Each later click lands 50 ms after the one before, while the page of
    // the first is still sliding in (300 ms).
    int clicks = 0;
    // Timers fire at 50 ms, 100 ms and so on after the first click. They are tied to the window,
    // so they die with it.
    for (int i = 1; i < tabs.size(); ++i) {
        // `clicks` is captured by reference. The QTRY_COMPARE below waits for every timer to have
        // run, so the reference is still valid when each one fires.
        QTimer::singleShot(50 * i, m_window.get(), [this, &clicks, tab = tabs.at(i)] {
            click(tab);
            ++clicks;
        });
    }
    click(tabs.first());
    QTRY_COMPARE(clicks, tabs.size() - 1);
    const QStringList pages{u"devicePage"_s, u"userPage"_s, u"messagePage"_s,
                            u"morePage"_s};
    // True only when the expected page is shown and every other page is not.
    const auto onlyFront = [&] {
        return std::ranges::all_of(pages, [&](const QString &name) { return shown(w(name)) == (name == page); });
    };
    // Waits for all slides to end: only the last page is shown, and it sits at x = 230.
    QTRY_VERIFY(onlyFront() && w(page)->pos() == QPoint(230, 0));
}

void tst_MainWindow::langButtons_selectOnceAndFollowTheSwitch()
{
    open();
    auto *langSwitch = m_window->findChild<ImageSwitch *>(QStringLiteral("languageSwitch"));
    // The CN button sets the language and turns the More page's switch on.
    click(QStringLiteral("chineseButton"));
    QVERIFY(langSwitch->isOn());
    QCOMPARE(Language::current(), Language::Chinese);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tavorin for Windows V1.2.2"));
    // Switching language leaves both the current and the previous page alone.
    QCOMPARE(m_window->currentPage(), 1); // a language is no page
    QCOMPARE(m_window->previousPage(), 1);
    // A second click on the already chosen CN button changes nothing.
    click(QStringLiteral("chineseButton"));
    QCOMPARE(m_window->previousPage(), 1); // selected once only

    // English chosen with the More page's switch: "CN" must act again.
    click(QStringLiteral("moreTab"));
    // Samples the switch's own rendering at x = 6, mid-height, to tell its on and off looks apart.
    const auto fill = [langSwitch] { return langSwitch->grab().toImage().pixelColor(6, langSwitch->height() / 2); };
    QCOMPARE(fill(), SkinColor::DarkBlue);
    // Switching off from the More page selects English. A later CN click must therefore work
    // again.
    click(QStringLiteral("languageSwitch"));
    QVERIFY(!langSwitch->isOn());
    QCOMPARE(Language::current(), Language::English);
    // In English "中文" does not look chosen.
    QCOMPARE(fill(), QColor(Qt::white));
    click(QStringLiteral("chineseButton"));
    QVERIFY(langSwitch->isOn());
    QCOMPARE(Language::current(), Language::Chinese);
    // Back in English the title returns to its English form.
    click(QStringLiteral("englishButton"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tavorin mini for Windows V1.2.2"));
}

void tst_MainWindow::language_retranslatesEveryTextAndBack()
{
    open();
    // Snapshot of every visible text in English, compared after switching back.
    const auto english = visibleTexts(m_window.get());
    click(QStringLiteral("chineseButton"));

    // The translation table, keyed by English, looked up through each control's stored source
    // text.
    QHash<QString, QString> table;
    for (const Language::Entry &e : Language::tableEntries())
        table.insert(e.english, e.chinese);
    int translated = 0;
    // Only controls that carry a "tavorinSourceText" found in the table are checked. Each one's
    // "text" property must now be the Chinese entry.
    for (const QWidget *control : m_window->findChildren<QWidget *>()) {
        const QVariant source = control->property("tavorinSourceText");
        if (!source.isValid() || !table.contains(source.toString()))
            continue;
        QCOMPARE(control->property("text").toString(), table.value(source.toString()));
        ++translated;
    }
    // More than 50 matches shows that the loop covered a real share of the window.
    QVERIFY(translated > 50);
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("languageStateLabel"))->text(),
             QStringLiteral("中文"));
    // Placeholders and combo items are not "text" properties, so samples of each are checked on
    // their own.
    QCOMPARE(m_window->findChild<QLineEdit *>(QStringLiteral("contactEdit"))->placeholderText(),
             QStringLiteral("(邮箱 , QQ , 电话 ... )"));
    QCOMPARE(m_window->findChild<QComboBox *>(QStringLiteral("newTaskScheduleCombo"))->itemText(0),
             QStringLiteral("每天"));

    click(QStringLiteral("englishButton"));
    // Switching back restores every label, button, placeholder and combo item exactly.
    QCOMPARE(visibleTexts(m_window.get()), english);
}

void tst_MainWindow::popups_taskAddReturnsToTaskList()
{
    open();
    m_window->showPopup(MainWindow::PopupTasks);
    // Taken before the new-task popup opens; its suggested start is compared against this.
    const QDateTime before = QDateTime::currentDateTime();
    click(QStringLiteral("tasksAddButton"));
    QVERIFY(shown(w(QStringLiteral("newTaskPopup"))));
    // The start-time box holds a minute-precision "yyyy-MM-dd hh:mm" text, and it must parse.
    const QDateTime start = QDateTime::fromString(
        m_window->findChild<QLineEdit *>(QStringLiteral("newTaskStartTimeEdit"))->text(),
        QStringLiteral("yyyy-MM-dd hh:mm"));
    QVERIFY(start.isValid());
    // The suggested start lies between one and three minutes after `before`.
    QVERIFY(start >= before.addSecs(60) && start <= before.addSecs(180));

    // Cancel returns to the task list, which is still open with the dimmer.
    click(QStringLiteral("newTaskCancelButton"));
    QVERIFY(!shown(w(QStringLiteral("newTaskPopup"))));
    QVERIFY(shown(w(QStringLiteral("tasksPopup"))));
    QVERIFY(shown(w(QStringLiteral("dimmer"))));
    // Closing the last popup also hides the dimmer.
    click(QStringLiteral("tasksCloseCross"));
    QVERIFY(!shown(w(QStringLiteral("tasksPopup"))));
    QVERIFY(!shown(w(QStringLiteral("dimmer"))));
}

void tst_MainWindow::taskAdd_clockNeverAnswersIsReported()
{
    open();
    // The clock timer is cut to 50 ms so the wait for an answer ends quickly.
    m_window->findChild<QTimer *>(u"taskClockTimer"_s)->setInterval(50);
    click(u"tasksAddButton"_s);
    // A start time without leading zeros is accepted by OK.
    m_window->findChild<QLineEdit *>(u"newTaskStartTimeEdit"_s)->setText(u"2027-3-28 2:30"_s);
    click(u"newTaskOkButton"_s);
    // OK closes the popup at once, before any device has a chance to answer, so there is no
    // message yet.
    QVERIFY(!shown(w(u"newTaskPopup"_s)));
    QVERIFY(m_dialogs->messages().isEmpty());
    // No device answers the clock: the user is told, once.
    QTRY_COMPARE(m_dialogs->messages(),
                 QStringList{u"Failed to set the time, please check your hardware!"_s});
}

void tst_MainWindow::popups_textPopupsTakeTheKeyboard_data()
{
    QTest::addColumn<int>("popup");
    QTest::addColumn<QString>("box");
    // Each row names a popup and the box that must have focus when it opens.
    QTest::newRow("rename") << int(MainWindow::PopupRename) << u"newNameEdit"_s;
    QTest::newRow("new password") << int(MainWindow::PopupPassword) << u"accountOldPasswordEdit"_s;
    QTest::newRow("manual add") << int(MainWindow::PopupAddDevice) << u"addDeviceMacEdit"_s;
    QTest::newRow("register") << int(MainWindow::PopupRegister) << u"registerAccountEdit"_s;
}

void tst_MainWindow::popups_textPopupsTakeTheKeyboard()
{
    QFETCH(int, popup);
    QFETCH(QString, box);
    open();
    // Focus is only reported for the active window, so the test waits for activation first.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->showPopup(popup);
    QCOMPARE(QApplication::focusWidget(), w(box));
    // What is typed at once lands in the box.
    auto *edit = qobject_cast<QLineEdit *>(w(box));
    // The box may already hold text; the typed characters must land after it.
    const QString before = edit->text();
    QTest::keyClicks(QApplication::focusWidget(), u"ab"_s);
    QCOMPARE(edit->text(), before + u"ab"_s);
}

void tst_MainWindow::popups_escapeClosesAll()
{
    open();
    // Escape with nothing open must not fail or change anything.
    QTest::keyClick(m_window.get(), Qt::Key_Escape); // nothing open: no harm
    m_window->showPopup(MainWindow::PopupTasks);
    // The new-task popup opens over the task list.
    m_window->showPopup(MainWindow::PopupNewTask);
    // One Escape closes both popups and the dimmer.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    for (const char *name : {"tasksPopup", "newTaskPopup", "dimmer"})
        QVERIFY2(!shown(w(QString::fromLatin1(name))), name);
}

void tst_MainWindow::popups_dimmerClickCloses()
{
    open();
    m_window->showPopup(MainWindow::PopupAddDevice);
    QVERIFY(shown(w(QStringLiteral("dimmer"))));
    QWidget *dimmer = w(QStringLiteral("dimmer"));
    // A click near the dimmer's top-left corner, outside the popup, closes both.
    QTest::mouseClick(dimmer, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!shown(w(QStringLiteral("addDevicePopup"))));
    QVERIFY(!shown(dimmer));
}

void tst_MainWindow::popups_otherCloseHidesDimmer()
{
    open();
    m_window->showPopup(MainWindow::PopupDeviceSettings);
    // Closing with the cross also hides the dimmer.
    click(QStringLiteral("deviceSettingsCloseCross"));
    QVERIFY(!shown(w(QStringLiteral("deviceSettingsPopup"))));
    QVERIFY(!shown(w(QStringLiteral("dimmer"))));
}

void tst_MainWindow::lock_asksStoresAndUnlocks()
{
    open();
    // The next input dialog answers "pw 1".
    m_dialogs->answerInput(QStringLiteral("pw 1"));
    click(QStringLiteral("lockScreenButton"));
    // With no stored password, the first dialog is the question asking for one.
    QCOMPARE(m_dialogs->shown().first().caption, QStringLiteral("Lock screen"));
    QCOMPARE(m_dialogs->shown().first().text, QStringLiteral("Lock password"));
    // After storing, the user is reminded of the password.
    QCOMPARE(m_dialogs->messages(),
             QStringList{QStringLiteral("Please remember to lock screen password:pw 1")});
    QVERIFY(m_window->isScreenLocked());
    // The password is read back from the file, not from the window's settings object.
    QCOMPARE(SettingsFile(iniPath()).lockPassword(), QStringLiteral("pw 1"));

    auto *box = m_window->findChild<QLineEdit *>(QStringLiteral("lockPasswordEdit"));
    m_dialogs->clearShown();
    // The comparison is exact, so a trailing blank makes the entry wrong.
    box->setText(QStringLiteral("pw 1 ")); // blanks count
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(m_dialogs->messages(), QStringList{QStringLiteral("Input lock screen password error!")});
    QVERIFY(m_window->isScreenLocked());
    // A wrong entry clears the box and keeps the lock.
    QVERIFY(box->text().isEmpty());

    box->setText(QStringLiteral("pw 1"));
    click(QStringLiteral("unlockButton"));
    QVERIFY(!m_window->isScreenLocked());
    // Unlocking clears the box and enables the controls under the lock again.
    QVERIFY(box->text().isEmpty());
    QVERIFY(w(QStringLiteral("contactEdit"))->isEnabled());
}

void tst_MainWindow::lock_storedPasswordLocksAtOnce()
{
    open();
    // Saved through the settings object the window holds, so the window sees it at once.
    QVERIFY(m_ini->saveLockPassword(QStringLiteral("abc")));
    click(QStringLiteral("lockScreenButton"));
    QVERIFY(m_window->isScreenLocked());
    QVERIFY(m_dialogs->shown().isEmpty()); // no question asked
}

void tst_MainWindow::lock_emptyOrCancelledEntry()
{
    open();
    // An empty answer is refused with a message.
    m_dialogs->answerInput(QString());
    click(QStringLiteral("lockScreenButton"));
    QCOMPARE(m_dialogs->messages(), QStringList{QStringLiteral("Please enter the lock screen password!")});
    QVERIFY(!m_window->isScreenLocked());

    m_dialogs->clearShown();
    // std::nullopt stands for a cancelled dialog: no message, no lock, nothing stored.
    m_dialogs->answerInput(std::nullopt);
    click(QStringLiteral("lockScreenButton"));
    QVERIFY(m_dialogs->messages().isEmpty());
    QVERIFY(!m_window->isScreenLocked());
    QVERIFY(SettingsFile(iniPath()).lockPassword().isEmpty());
}

void tst_MainWindow::lock_reminderInChinese()
{
    // Starts in Chinese, so the reminder is the Chinese form with the password appended.
    open({}, true);
    m_dialogs->answerInput(QStringLiteral("x9"));
    click(QStringLiteral("lockScreenButton"));
    QCOMPARE(m_dialogs->messages(), QStringList{QStringLiteral("请牢记锁屏密码：x9")});
}

// Writing the settings file fails (even for root: its path is a folder). The
// user is told, and the program goes on with what the file holds.
void tst_MainWindow::lock_failedSaveIsReported()
{
    open();
    QVERIFY(m_ini->saveLockPassword(u"abc"_s));
    // The file is replaced by a folder at the same path, so every later write fails.
    QVERIFY(QFile::remove(iniPath()));
    QVERIFY(QDir().mkdir(iniPath()));

    // The right password is given to unlock.
    m_dialogs->answerInput(u"abc"_s);
    click(u"unlockScreenButton"_s);
    QCOMPARE(m_dialogs->messages(), QStringList{u"Failed to save the lock screen password!"_s});
    // The failed save leaves the window's copy with the old password.
    QCOMPARE(m_ini->lockPassword(), u"abc"_s);

    // With the stored one gone from the file's copy in memory the lock asks
    // for a new one; that one cannot be kept either, so nothing locks.
    QVERIFY(QDir().rmdir(iniPath()));
    QVERIFY(m_ini->saveLockPassword({}));
    QVERIFY(QFile::remove(iniPath()));
    QVERIFY(QDir().mkdir(iniPath()));
    m_dialogs->clearShown();
    m_dialogs->answerInput(u"pw 2"_s);
    // The window's copy is empty, so locking asks for a password. Saving it fails, so the window
    // stays unlocked.
    click(u"lockScreenButton"_s);
    QCOMPARE(m_dialogs->messages(), QStringList{u"Failed to save the lock screen password!"_s});
    QVERIFY(!m_window->isScreenLocked());
    // The refused password is not kept in memory either.
    QCOMPARE(m_ini->lockPassword(), QString());
}

void tst_MainWindow::unlockScreen_removesStoredPassword()
{
    open();
    // With no stored password, the function is reported cancelled straight away.
    click(QStringLiteral("unlockScreenButton"));
    QCOMPARE(m_dialogs->messages(),
             QStringList{QStringLiteral("The lock screen password function has been canceled!")});

    QVERIFY(m_ini->saveLockPassword(QStringLiteral("abc")));
    m_dialogs->clearShown();
    // A wrong answer is refused and the stored password stays.
    m_dialogs->answerInput(QStringLiteral("abd"));
    click(QStringLiteral("unlockScreenButton"));
    QCOMPARE(m_dialogs->messages(), QStringList{QStringLiteral("Please enter the lock screen password!")});
    QCOMPARE(m_ini->lockPassword(), QStringLiteral("abc"));

    m_dialogs->clearShown();
    m_dialogs->answerInput(QStringLiteral("abc"));
    click(QStringLiteral("unlockScreenButton"));
    // The right answer removes the stored password.
    QCOMPARE(m_dialogs->messages(),
             QStringList{QStringLiteral("The lock screen password function has been canceled!")});
    QVERIFY(!m_window->isScreenLocked());

    // The next start is not locked.
    m_window.reset();
    open();
    QVERIFY(!m_window->isScreenLocked());
}

void tst_MainWindow::ioSplit_data()
{
    QTest::addColumn<int>("out");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("pwm");
    QTest::addColumn<bool>("ok");
    // The rule in the refusal text: outputs plus inputs at most 24, PWM at most 2. 20 + 5 = 25 and
    // 24 + 24 = 48 fail; 12 + 12 = 24 passes at the limit, and so does all zero.
    QTest::newRow("20+5") << 20 << 5 << 0 << false;
    QTest::newRow("12+12, pwm 2") << 12 << 12 << 2 << true;
    QTest::newRow("24+0") << 24 << 0 << 1 << true;
    QTest::newRow("24+24") << 24 << 24 << 0 << false;
    QTest::newRow("all zero") << 0 << 0 << 0 << true;
}

void tst_MainWindow::ioSplit()
{
    QFETCH(int, out);
    QFETCH(int, in);
    QFETCH(int, pwm);
    QFETCH(bool, ok);
    open();
    m_window->findChild<QSpinBox *>(QStringLiteral("outputCountSpin"))->setValue(out);
    m_window->findChild<QSpinBox *>(QStringLiteral("inputCountSpin"))->setValue(in);
    m_window->findChild<QSpinBox *>(QStringLiteral("pwmCountSpin"))->setValue(pwm);
    // The check reads the three spin boxes as they stand, with no popup needed.
    QCOMPARE(m_window->isIOSplitValid(), ok);
    m_window->showPopup(MainWindow::PopupDeviceSettings);
    click(QStringLiteral("ioSplitChangeButton"));
    const QStringList refusal = {QStringLiteral(
        "Input error:\rInput and output sum can not greater than 24;PWM number can not greater than 2.")};
    // The change button shows the refusal only for invalid values; valid ones bring no message.
    QCOMPARE(m_dialogs->messages(), ok ? QStringList() : refusal);
}

void tst_MainWindow::ioSplit_notANumberFails()
{
    open();
    auto *spin = m_window->findChild<QSpinBox *>(QStringLiteral("inputCountSpin"));
    // Clearing the spin box's own line edit leaves its value() unchanged. The window must still
    // treat the empty text as invalid.
    spin->findChild<QLineEdit *>()->setText(QString());
    QVERIFY(!m_window->isIOSplitValid());
}

void tst_MainWindow::devName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    // Length is counted in UTF-8 bytes after trimming end blanks, and must be 1 to 16.
    QTest::newRow("plain") << QStringLiteral("Kitchen") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks only") << QStringLiteral("   ") << false;
    QTest::newRow("16 bytes") << QStringLiteral("abcdefghijklmnop") << true;
    QTest::newRow("17 bytes") << QStringLiteral("abcdefghijklmnopq") << false;
    // 18 characters, but only 16 bytes once the end blanks are trimmed.
    QTest::newRow("16 bytes with end blanks") << QStringLiteral(" abcdefghijklmnop ") << true;
    // Each of these Chinese characters is 3 bytes in UTF-8: 5 × 3 = 15 passes, 6 × 3 = 18 fails.
    QTest::newRow("5 Chinese, 15 bytes") << QStringLiteral("客厅的灯光") << true;
    QTest::newRow("6 Chinese, 18 bytes") << QStringLiteral("客厅的灯光组") << false;
}

void tst_MainWindow::devName()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QCOMPARE(MainWindow::isValidDeviceName(name), ok);
}

void tst_MainWindow::devPassword_data()
{
    QTest::addColumn<QString>("oldPwd");
    QTest::addColumn<QString>("newPwd");
    QTest::addColumn<QString>("retype");
    QTest::addColumn<QString>("error");
    // The expected message; an empty string means the entries are accepted.
    const QString length = QStringLiteral("Password length requires 1 to 6 bytes!");
    const QString differ = QStringLiteral("Two different password!");
    QTest::newRow("ok") << "velto" << "abc" << "abc" << QString();
    QTest::newRow("six bytes") << "123456" << "654321" << "654321" << QString();
    QTest::newRow("old empty") << "" << "abc" << "abc" << length;
    QTest::newRow("new and retype empty") << "velto" << "" << "" << length;
    QTest::newRow("new too long") << "velto" << "1234567" << "1234567" << length;
    QTest::newRow("old too long") << "1234567" << "abc" << "abc" << length;
    // Three Chinese characters are 9 bytes, above the 6-byte limit.
    QTest::newRow("three Chinese, 9 bytes") << "velto" << "密码们" << "密码们" << length;
    // An empty new password with a filled retype gives the mismatch message, not the length one.
    QTest::newRow("new empty, retype set") << "velto" << "" << "abc" << differ;
    QTest::newRow("differ") << "velto" << "abc" << "abd" << differ;
}

void tst_MainWindow::devPassword()
{
    QFETCH(QString, oldPwd);
    QFETCH(QString, newPwd);
    QFETCH(QString, retype);
    QFETCH(QString, error);
    QCOMPARE(MainWindow::devicePasswordError(oldPwd, newPwd, retype), error);
}

void tst_MainWindow::devSettings_changeButtonsShowTheRule()
{
    open();
    m_window->showPopup(MainWindow::PopupDeviceSettings);
    // 6 Chinese characters, 18 bytes, so the name change is refused.
    m_window->findChild<QLineEdit *>(QStringLiteral("deviceNameEdit"))
        ->setText(QStringLiteral("客厅的灯光组"));
    click(QStringLiteral("deviceNameChangeButton"));
    // The retype box is left empty, so "b" does not match it.
    m_window->findChild<QLineEdit *>(QStringLiteral("deviceOldPasswordEdit"))->setText(QStringLiteral("a"));
    m_window->findChild<QLineEdit *>(QStringLiteral("deviceNewPasswordEdit"))->setText(QStringLiteral("b"));
    click(QStringLiteral("devicePasswordChangeButton"));
    // No SSID is chosen, so joining is refused.
    click(QStringLiteral("routerJoinButton"));
    // One message per button, in click order.
    QCOMPARE(m_dialogs->messages(),
             (QStringList{QStringLiteral("Device name length requires 1 to 16 bytes!"),
                          QStringLiteral("Two different password!"),
                          QStringLiteral("Input SSID name first!")}));
    // Refusals leave the popup open.
    QVERIFY(shown(w(QStringLiteral("deviceSettingsPopup"))));

    m_window->fillDeviceSettings(); // the password boxes start empty each time
    for (const char *box : {"deviceOldPasswordEdit", "deviceNewPasswordEdit", "deviceRetypePasswordEdit"})
        QVERIFY(m_window->findChild<QLineEdit *>(QString::fromLatin1(box))->text().isEmpty());
}

void tst_MainWindow::devSettings_noBandWhereTheActivationRowIsHidden()
{
    open();
    m_window->showPopup(MainWindow::PopupDeviceSettings);
    QWidget *popup = w(u"deviceSettingsPopup"_s);
    QWidget *password = w(u"devicePasswordChangeButton"_s);
    QWidget *activation = w(u"activateButton"_s);
    QWidget *ioTitle = w(u"ioSplitLabel"_s);
    QWidget *routerAdd = w(u"routerJoinButton"_s);
    const auto gapBelowPassword = [&] { return ioTitle->y() - password->geometry().bottom(); };
    const auto spaceBelowRouter = [&] {
        return popup->height() - (routerAdd->mapTo(popup, QPoint(0, routerAdd->height())).y());
    };
    const int popupCentre = popup->geometry().center().y();

    QVERIFY(activation->isHidden());
    QVERIFY2(gapBelowPassword() < 20, qPrintable(QString::number(gapBelowPassword())));
    QVERIFY(spaceBelowRouter() < 40);

    // Shown (by the cloud pages), the row gets its band back; hidden again, it goes.
    for (const char *name : {"activationLabel", "activationHintLabel", "activateButton"})
        w(QString::fromLatin1(name))->show();
    QVERIFY(ioTitle->y() > activation->geometry().bottom());
    QVERIFY(activation->y() > password->geometry().bottom());
    QVERIFY(spaceBelowRouter() < 40);
    QVERIFY(qAbs(popup->geometry().center().y() - popupCentre) <= 1);

    for (const char *name : {"activationLabel", "activationHintLabel", "activateButton"})
        w(QString::fromLatin1(name))->hide();
    QVERIFY(gapBelowPassword() < 20);
    QVERIFY(spaceBelowRouter() < 40);
}

// Only the text of the rename target changes; its two numbers stay as set.
void tst_MainWindow::rename_takesTheTypedName()
{
    open();
    m_window->m_renameName = ChannelName{7, 1, QStringLiteral("old")};
    m_window->showPopup(MainWindow::PopupRename);
    auto *box = m_window->findChild<QLineEdit *>(QStringLiteral("newNameEdit"));
    box->setText(QStringLiteral("Pump"));
    click(QStringLiteral("renameOkButton"));
    QCOMPARE(m_window->m_renameName, (ChannelName{7, 1, QStringLiteral("Pump")}));
    QVERIFY(!shown(w(QStringLiteral("renamePopup"))));
}

void tst_MainWindow::enterKey_data()
{
    // Box that gets Return, the popup it belongs to, the message expected (empty for none), and
    // whether the dimmer stays.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("popup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("staysOpen");
    // Return in the empty name box acts like its change button and is refused.
    QTest::newRow("device name") << "deviceNameEdit" << int(MainWindow::PopupDeviceSettings)
                                 << "Device name length requires 1 to 16 bytes!" << true;
    QTest::newRow("router password") << "ssidPasswordEdit" << int(MainWindow::PopupDeviceSettings)
                                     << "Input SSID name first!" << true;
    // Return in the rename box accepts, closes the popup and hides the dimmer.
    QTest::newRow("rename") << "newNameEdit" << int(MainWindow::PopupRename) << QString()
                            << false;
    // Return in the other device boxes does nothing.
    QTest::newRow("other device box") << "deviceOldPasswordEdit" << int(MainWindow::PopupDeviceSettings)
                                      << QString() << true;
}

void tst_MainWindow::enterKey()
{
    QFETCH(QString, edit);
    QFETCH(int, popup);
    QFETCH(QString, message);
    QFETCH(bool, staysOpen);
    open();
    m_window->showPopup(popup);
    QTest::keyClick(w(edit), Qt::Key_Return);
    QCOMPARE(m_dialogs->messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(shown(w(QStringLiteral("dimmer"))), staysOpen);
}

void tst_MainWindow::pickPicture_drawsOnWhite()
{
    open();
    // Left half opaque red, right half fully transparent.
    QImage source(40, 10, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y)
            source.setPixelColor(x, y, Qt::red);
    const QString path = m_dir->filePath(QStringLiteral("pic.png"));
    QVERIFY(source.save(path));
    // The next open-file dialog returns this path.
    m_dialogs->answerOpenFile(path);
    auto *target = m_window->findChild<QLabel *>(QStringLiteral("deviceSettingsPicture"));
    m_window->pickPicture(target);
    // The filter offered by the open-file dialog is recorded as the dialog's text.
    QCOMPARE(m_dialogs->shown().first().text,
             QStringLiteral("Image Files|*.jpg;*.jpeg;*.bmp;*.png;*.gif"));
    const QImage drawn = target->pixmap().toImage();
    // The 40×10 picture is stretched to 200×200. x = 50 maps back to source x = 10, in the red
    // half; x = 150 maps to x = 30, in the transparent half.
    QCOMPARE(drawn.size(), QSize(200, 200)); // stretched, aspect not kept
    QCOMPARE(drawn.pixelColor(50, 100), QColor(Qt::red));
    QCOMPARE(drawn.pixelColor(150, 100), QColor(Qt::white)); // transparency on white
}

void tst_MainWindow::pickPicture_cancelOrUnreadableChangesNothing()
{
    open();
    auto *target = m_window->findChild<QLabel *>(QStringLiteral("deviceSettingsPicture"));
    // A marker picture; its 10×10 size shows whether anything replaced it.
    QPixmap before(10, 10);
    before.fill(Qt::green);
    target->setPixmap(before);
    // An empty path stands for a cancelled dialog.
    m_dialogs->answerOpenFile(QString());
    m_window->pickPicture(target);
    // A file with a picture's name but no picture data.
    const QString junk = m_dir->filePath(QStringLiteral("junk.png"));
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    m_dialogs->answerOpenFile(junk);
    m_window->pickPicture(target);
    QCOMPARE(target->pixmap().size(), QSize(10, 10));
}

void tst_MainWindow::aboutUs_opensTheCloudPage()
{
    QList<QUrl> opened;
    // Records each URL instead of opening it and reports success. cleanup() removes it again.
    Platform::setUrlOpener([&opened](const QUrl &url) { opened << url; return true; });
    open(QStringLiteral("CloudURL=http://10.77.0.9:8080"));
    click(QStringLiteral("aboutButton"));
    // The about page is the cloud URL from the settings file followed by a fixed path.
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://10.77.0.9:8080/index.php/Page/detail/item/about"))});
}

void tst_MainWindow::exit_savesLanguageAndKeepsDevices()
{
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One stored device, written before open() so the window starts with it.
    file.write(QStringLiteral("[System]\nLanguage=0\nUDPSCanPort=%1\nDevListCount=1\n"
                              "[Device0]\nName=Hall\nMAC=5E 8A 1C 00 01 64\nIP=10.77.0.2\n")
                   .arg(m_port)
                   .toUtf8());
    file.close();
    open();
    click(QStringLiteral("chineseButton"));
    // Destroying the window is enough to make it save.
    m_window.reset(); // closing the window saves

    // A fresh SettingsFile loads what the window wrote.
    SettingsFile saved(iniPath());
    saved.load();
    QVERIFY(saved.isChinese());
    QCOMPARE(saved.devices().size(), 1);
    QCOMPARE(saved.devices().first().name, QStringLiteral("Hall"));
}

// Supplies main() and the application object for the test run. The .moc include below builds the
// meta-object code for the Q_OBJECT class declared in this file.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
