// The main window in process, offscreen, with scripted dialogs: start-up,
// page switch, popups and overlays, lock screen, language, device settings
// rules and the Enter key.

#include "AppPaths.h"
#include "FakeDialogs.h"
#include "ImageSwitch.h"
#include "Language.h"
#include "LanSearch.h"
#include "MainWindow.h"
#include "NetTestUtil.h"
#include "Platform.h"
#include "SettingsFile.h"
#include "ShellUi.h"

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

using namespace Qt::StringLiterals;

namespace {
bool shown(const QWidget *w)
{
    return w && !w->isHidden();
}

// Every text a user reads, keyed by the control that shows it.
QHash<const QObject *, QString> visibleTexts(const QWidget *root)
{
    QHash<const QObject *, QString> texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        texts.insert(label, label->text());
    for (const QAbstractButton *button : root->findChildren<QAbstractButton *>())
        texts.insert(button, button->text());
    for (const QLineEdit *edit : root->findChildren<QLineEdit *>())
        texts.insert(edit, edit->placeholderText());
    for (const QComboBox *combo : root->findChildren<QComboBox *>()) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        texts.insert(combo, items.join(u'|'));
    }
    return texts;
}
} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startup_buildsTheTrimmedWindow();
    void startup_namedControlsExist();
    void startup_afterFirstFrameBuildsTheSameWindow();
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
    MainWindow *open(const QString &systemExtra = {}, bool chinese = false,
                    MainWindow::Start start = MainWindow::Start::Now);
    void click(const QString &name);
    QWidget *w(const QString &name) const { return m_window->findChild<QWidget *>(name); }
    QString iniPath() const { return m_dir->filePath(QStringLiteral("program.ini")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<SettingsFile> m_ini;
    std::unique_ptr<MainWindow> m_window;
    quint16 m_port = 0;
};

void tst_MainWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    AppPaths::setDataDir(m_dir->path());
    m_dialogs = std::make_unique<FakeDialogs>();
    m_port = freeUdpPort();
}

void tst_MainWindow::cleanup()
{
    m_window.reset();
    m_ini.reset();
    m_dialogs.reset();
    Platform::setUrlOpener({});
    AppPaths::setDataDir({});
    m_dir.reset();
}

MainWindow *tst_MainWindow::open(const QString &systemExtra, bool chinese, MainWindow::Start start)
{
    QFile file(iniPath());
    if (!file.exists()) {
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("[System]\nLanguage=%1\nUDPSCanPort=%2\n%3\n")
                       .arg(chinese ? 1 : 0)
                       .arg(m_port)
                       .arg(systemExtra)
                       .toUtf8());
        file.close();
    }
    m_window.reset();
    m_ini = std::make_unique<SettingsFile>(iniPath());
    m_window = std::make_unique<MainWindow>(*m_ini, QStringLiteral("127.0.0.1"), nullptr, start);
    m_window->show();
    return m_window.get();
}

void tst_MainWindow::click(const QString &name)
{
    QWidget *target = w(name);
    QVERIFY2(target, qPrintable(name));
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

// Every named control and whether it shows, in the order they were made.
QStringList shownControls(const QWidget *window)
{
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
    const QStringList builtAtOnce = shownControls(open());
    QVERIFY(m_window->isBuilt());
    m_window.reset();
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();

    {
        // Closed before its first frame: it read nothing and writes nothing.
        MainWindow unshown(*m_ini, u"127.0.0.1"_s, nullptr, MainWindow::Start::AfterFirstFrame);
        QCOMPARE(unshown.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 1);
        QVERIFY(unshown.findChild<QWidget *>(u"rctngl_Startup"_s));
        QVERIFY(!unshown.isBuilt());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), saved);
    file.close();

    open({}, false, MainWindow::Start::AfterFirstFrame);
    QTRY_VERIFY(m_window->isBuilt());
    QCOMPARE(shownControls(m_window.get()), builtAtOnce);
}

void tst_MainWindow::startup_buildsTheTrimmedWindow()
{
    open();
    QCOMPARE(m_window->size(), QSize(1024, 680));
    QCOMPARE(m_window->geometry().center(), m_window->screen()->availableGeometry().center());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tavorin mini for Windows V1.2.2"));
    QVERIFY(!shown(w(QStringLiteral("rctngl_Startup"))));
    QVERIFY(!shown(w(QStringLiteral("img_Setting"))));
    QVERIFY(!shown(w(QStringLiteral("img_Info"))));
    QVERIFY(shown(w(QStringLiteral("img_Other"))));
    QCOMPARE(w(QStringLiteral("img_Other"))->y(), 140);
    for (const char *hidden : {"Label58", "Label59", "img_Pop_DevInfo_ACT"})
        QVERIFY2(!shown(w(QString::fromLatin1(hidden))), hidden);
    QCOMPARE(m_window->currentPage(), 1);
    QVERIFY(!m_window->isScreenLocked());
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lbl_MainSetting_Title_Info"))->text(),
             QStringLiteral("Tavorin"));
    QVERIFY(m_window->lanSearch() && m_window->lanSearch()->isListening());
    QVERIFY(m_dialogs->messages().isEmpty());
}

void tst_MainWindow::startup_namedControlsExist()
{
    open();
    const char *const names[] = {
        "rctngl_MainSetting_Back", "img_MainSetting_Title", "lbl_MainSetting_Title_Info",
        "img_MainSetting_LogState", "img_Dev", "img_Setting", "img_Info", "img_Other",
        "rctngl_MainSetting_CN", "rctngl_MainSetting_EN", "rctngl_User_Back", "rctngl_User_Title",
        "rctngl_Msg_Back", "rctngl_Msg_Title", "rctngl_More_Back", "rctngl_More_Title",
        "rctngl_Msg_Newslist", "lst_Msg_Newslist", "img_Msg_Title_Refresh", "img_More_AboutUs",
        "img_Msg_FeedBack", "mmo_More_Msg", "edt_More_Contact", "swh_Msg_Lang_State",
        "lbl_Msg_Lang_State", "img_More_Lock", "img_More_Unlock", "rctngl_Lock", "edt_Lock_Unlock",
        "img_Lock_Unlock", "rctngl_Startup", "rctngl_Pop_Back", "img_Searching_back",
        "andctr_Searching", "lbl_Searching_Tips1", "lbl_Searching_Tips2", "img_Msging_back",
        "andctr_Msging", "rctngl_Pop_Task", "rctngl_PopTask_Title", "rctngl_PopTask_Bottom",
        "img_PopTask_Back", "img_PopTask_Close", "rctngl_Pop_TaskAdd", "rctngl_PopTaskAdd_Title",
        "rctngl_PopTaskAdd_Bottom", "img_PopTaskAdd_Back", "img_PopTaskAdd_Close",
        "edt_PopTaskAdd_DateTime", "DDEdtBtn_PopTaskAdd_DateTime", "Pop_PopTaskAdd_DateTime",
        "cal_PopTaskAdd_DateTime", "cbb_PopTaskAdd_WeekStyle", "rb_PopTaskAdd_Ctrl1",
        "rb_PopTaskAdd_Ctrl2", "rb_PopTaskAdd_Ctrl3", "rctngl_Pop_Password",
        "edt_PopPassword_OldPassword", "edt_PopPassword_NewPassword", "edt_PopPassword_Retype",
        "rctngl_Pop_Register", "rctngl_Pop_Register_Title", "rctngl_Pop_Register_Bottom",
        "img_Pop_Register_BG", "img_Pop_Register_Close", "edt_Register_Account",
        "edt_Register_Password", "edt_Register_Retype", "edt_Register_NickName",
        "edt_Register_Email", "edt_Register_Name", "edt_Register_Tel", "edt_Register_Addr",
        "edt_Register_Remark", "rctngl_Pop_DevInfo", "rctngl_Pop_DevInfo_Title",
        "img_Pop_DevInfo_Back", "img_Pop_DevInfo_Close", "edt_Pop_DevInfo_DevName",
        "edt_Pop_DevInfo_Old", "edt_Pop_DevInfo_New", "edt_Pop_DevInfo_Retype", "Label58",
        "Label59", "img_Pop_DevInfo_ACT", "img_Pop_DevInfo_PSD", "img_Pop_DevInfo_DevName",
        "rctngl_Pop_DevInfo_NewImg", "img_Pop_DevInfo_NewImg", "img_Pop_DevInfo_AddNewImg",
        "spnbx_Pop_DevInfo_Out", "spnbx_Pop_DevInfo_In", "spnbx_Pop_DevInfo_PWM",
        "spnbx_Pop_DevInfo_AD", "chk_Pop_DevInfo_IO_Save", "img_Pop_DevInfo_IO",
        "edt_Pop_DevInfo_RouterSearch", "img_Pop_DevInfo_RouterSearch", "edt_Pop_DevInfo_RouterPWD",
        "img_Pop_DevInfo_RouterAdd", "rctngl_Pop_CloudDev", "rctngl_Pop_CloudDev_Title",
        "img_Pop_CloudDev_Close", "lst_Pop_CloudDev", "lbl_Pop_CloudDev_MAC",
        "edt_Pop_CloudDev_Name", "edt_Pop_CloudDev_PSD", "lbl_Pop_CloudDev_Time",
        "rctngl_Pop_CloudDev_img", "img_Pop_CloudDev_Change", "img_Pop_CloudDev_Remove",
        "img_Pop_CloudDev_Finish", "img_Pop_CloudDev_ImgPath", "img_Pop_CloudDev_Up",
        "rctngl_Pop_ReName", "edt_Pop_Input_Text", "rctngl_Pop_FeedList",
        "rctngl_Pop_FeedList_Title", "rctngl_Pop_FeedList_Bottom", "img_Pop_FeedList_Back",
        "img_Pop_FeedList_Close", "lst_Pop_FeedList_Back", "edt_Pop_FeedList_Text",
        "img_Pop_FeedList_Send", "rctngl_Pop_RedStudy", "img_RedStudy_PopBtn1",
        "img_RedStudy_PopBtn4", "rctngl_Pop_Addmini", "rctngl_Pop_Addmini_Title",
        "rctngl_Pop_Addmini_Bottom", "img_Pop_Addmini_BG", "img_Pop_Addmini_Close",
        "edt_PopAddmini_MAC", "edt_PopAddmini_IP", "edt_PopAddmini_PSD", "edt_PopAddmini_Port",
        "Pop_DevCtrl_Light", "img_DevCtrl_PopBtn1", "img_DevCtrl_PopBtn3", "lbl_DevCtrl_PopBtn3",
        "img_DevCtrl_PopBtn5", "Pop_DevCtrl_Red", "img_DevCtrl_ReStudy", "img_DevCtrl_Remove",
        "rctngl_User_LoginBack", "img_User_LoginBack", "edt_User_Login_Account",
        "edt_User_Login_Password", "chk_User_Login_RemPSS", "chk_User_Login_AutoLog",
        "img_User_Login_Login", "lbl_User_Login_Register", "lbl_User_Account", "lbl_User_LastTime",
        "lbl_User_LastIP", "edt_User_NickName", "edt_User_Email", "edt_User_UserName",
        "edt_User_Tel", "edt_User_Address", "edt_User_Remark", "img_User_NewPassword",
        "img_User_NewUserInfo", "img_User_Feedlist", "crcl_User_Feedlist_Count",
        "lbl_User_Feedlist_Count", "img_User_logoff", "img_User_CloudDev", "img_User_Down",
        "img_User_Up",
    };
    QStringList missingOrTwice;
    for (const char *name : names) {
        if (m_window->findChildren<QWidget *>(QString::fromLatin1(name)).size() != 1)
            missingOrTwice << QString::fromLatin1(name);
    }
    QCOMPARE(missingOrTwice, QStringList());
}

void tst_MainWindow::startup_searchPortHeld()
{
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, m_port));
    open();
    QCOMPARE(m_dialogs->messages(), QStringList{QStringLiteral("1901 search port is occupied!")});
    QVERIFY(!shown(w(QStringLiteral("img_Searching_back"))));
    QVERIFY(m_window->lanSearch());
    QVERIFY(!shown(w(QStringLiteral("rctngl_Startup"))));
}

void tst_MainWindow::startup_lockText_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("locked");
    QTest::newRow("missing") << QString() << false;
    QTest::newRow("empty") << QStringLiteral("Lock=") << false;
    QTest::newRow("set") << QStringLiteral("Lock=abc") << true;
}

void tst_MainWindow::startup_lockText()
{
    QFETCH(QString, line);
    QFETCH(bool, locked);
    open(line);
    QCOMPARE(m_window->isScreenLocked(), locked);
    QCOMPARE(shown(w(QStringLiteral("rctngl_Lock"))), locked);
    // Nothing under the lock takes the keyboard.
    QCOMPARE(w(QStringLiteral("edt_More_Contact"))->isEnabled(), !locked);
}

void tst_MainWindow::searchOverlay_endsWithTheTimeOut()
{
    open();
    QWidget *overlay = w(QStringLiteral("img_Searching_back"));
    QVERIFY(shown(overlay));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lbl_Searching_Tips1"))->text(),
             QStringLiteral("Search for devices ..."));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lbl_Searching_Tips2"))->text(),
             QStringLiteral("Tip: Login to control remote devices"));
    QTRY_VERIFY_WITH_TIMEOUT(!shown(overlay), SearchTimeoutMs + 2000);
}

void tst_MainWindow::overlays_secondShowWinsAndTheyAreIndependent()
{
    open();
    m_window->showSearchOverlay(true, QStringLiteral("one"), QStringLiteral("two"));
    m_window->showSearchOverlay(true, QStringLiteral("Infrared studying ..."), QStringLiteral("x"));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lbl_Searching_Tips1"))->text(),
             QStringLiteral("Infrared studying ..."));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lbl_Searching_Tips2"))->text(),
             QStringLiteral("x"));
    m_window->showLoadingOverlay(true);
    m_window->showPopup(MainWindow::PopupFeedback);
    m_window->showSearchOverlay(false);
    QVERIFY(!shown(w(QStringLiteral("img_Searching_back"))));
    QVERIFY(shown(w(QStringLiteral("img_Msging_back"))));
    QVERIFY(shown(w(QStringLiteral("rctngl_Pop_FeedList"))));
    m_window->showLoadingOverlay(false);
    QVERIFY(!shown(w(QStringLiteral("img_Msging_back"))));
    QVERIFY(shown(w(QStringLiteral("rctngl_Pop_Back"))));
}

void tst_MainWindow::pageSwitch_currentTabDoesNothing()
{
    open();
    click(QStringLiteral("img_Other"));
    QCOMPARE(m_window->currentPage(), 4);
    QCOMPARE(m_window->previousPage(), 1);
    QWidget *more = w(QStringLiteral("rctngl_More_Back"));
    QVERIFY(shown(more));
    QTRY_COMPARE(more->pos(), QPoint(230, 0));
    QTRY_VERIFY(!shown(w(QStringLiteral("rctngl_Dev_Back"))));
    QVERIFY(w(QStringLiteral("img_Other"))->property("selected").toBool());
    QVERIFY(!w(QStringLiteral("img_Dev"))->property("selected").toBool());

    click(QStringLiteral("img_Other"));
    QCOMPARE(m_window->previousPage(), 1); // a second click was not taken as a switch

    click(QStringLiteral("img_Dev"));
    QCOMPARE(m_window->currentPage(), 1);
    QCOMPARE(m_window->previousPage(), 4);
    QVERIFY(shown(w(QStringLiteral("rctngl_Dev_Back"))));
    QTRY_VERIFY(!shown(more));
}

void tst_MainWindow::pageSwitch_fastClicksLeaveTheLastPage_data()
{
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("page");
    QTest::newRow("More then Device") << QStringList{u"img_Other"_s, u"img_Dev"_s} << u"rctngl_Dev_Back"_s;
    QTest::newRow("More, Device, More")
        << QStringList{u"img_Other"_s, u"img_Dev"_s, u"img_Other"_s} << u"rctngl_More_Back"_s;
}

void tst_MainWindow::pageSwitch_fastClicksLeaveTheLastPage()
{
    QFETCH(QStringList, tabs);
    QFETCH(QString, page);
    open();
    // Each later click lands 50 ms after the one before, while the page of
    // the first is still sliding in (300 ms).
    int clicks = 0;
    for (int i = 1; i < tabs.size(); ++i) {
        QTimer::singleShot(50 * i, m_window.get(), [this, &clicks, tab = tabs.at(i)] {
            click(tab);
            ++clicks;
        });
    }
    click(tabs.first());
    QTRY_COMPARE(clicks, tabs.size() - 1);
    const QStringList pages{u"rctngl_Dev_Back"_s, u"rctngl_User_Back"_s, u"rctngl_Msg_Back"_s,
                            u"rctngl_More_Back"_s};
    const auto onlyFront = [&] {
        return std::ranges::all_of(pages, [&](const QString &name) { return shown(w(name)) == (name == page); });
    };
    QTRY_VERIFY(onlyFront() && w(page)->pos() == QPoint(230, 0));
}

void tst_MainWindow::langButtons_selectOnceAndFollowTheSwitch()
{
    open();
    auto *langSwitch = m_window->findChild<ImageSwitch *>(QStringLiteral("swh_Msg_Lang_State"));
    click(QStringLiteral("rctngl_MainSetting_CN"));
    QVERIFY(langSwitch->isOn());
    QCOMPARE(Language::current(), Language::Chinese);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tavorin for Windows V1.2.2"));
    QCOMPARE(m_window->previousPage(), 1);
    click(QStringLiteral("rctngl_MainSetting_CN"));
    QCOMPARE(m_window->previousPage(), 1); // selected once only

    // English chosen with the More page's switch: "CN" must act again.
    click(QStringLiteral("img_Other"));
    click(QStringLiteral("swh_Msg_Lang_State"));
    QVERIFY(!langSwitch->isOn());
    QCOMPARE(Language::current(), Language::English);
    click(QStringLiteral("rctngl_MainSetting_CN"));
    QVERIFY(langSwitch->isOn());
    QCOMPARE(Language::current(), Language::Chinese);
    click(QStringLiteral("rctngl_MainSetting_EN"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tavorin mini for Windows V1.2.2"));
}

void tst_MainWindow::language_retranslatesEveryTextAndBack()
{
    open();
    const auto english = visibleTexts(m_window.get());
    click(QStringLiteral("rctngl_MainSetting_CN"));

    QHash<QString, QString> table;
    for (const Language::Entry &e : Language::tableEntries())
        table.insert(e.english, e.chinese);
    int translated = 0;
    for (const QWidget *control : m_window->findChildren<QWidget *>()) {
        const QVariant source = control->property("tavorinSourceText");
        if (!source.isValid() || !table.contains(source.toString()))
            continue;
        QCOMPARE(control->property("text").toString(), table.value(source.toString()));
        ++translated;
    }
    QVERIFY(translated > 50);
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lbl_Msg_Lang_State"))->text(),
             QStringLiteral("中文"));
    QCOMPARE(m_window->findChild<QLineEdit *>(QStringLiteral("edt_More_Contact"))->placeholderText(),
             QStringLiteral("(邮箱 , QQ , 电话 ... )"));
    QCOMPARE(m_window->findChild<QComboBox *>(QStringLiteral("cbb_PopTaskAdd_WeekStyle"))->itemText(0),
             QStringLiteral("每天"));

    click(QStringLiteral("rctngl_MainSetting_EN"));
    QCOMPARE(visibleTexts(m_window.get()), english);
}

void tst_MainWindow::popups_taskAddReturnsToTaskList()
{
    open();
    m_window->showPopup(MainWindow::PopupTasks);
    const QDateTime before = QDateTime::currentDateTime();
    click(QStringLiteral("img_PopTask_Add"));
    QVERIFY(shown(w(QStringLiteral("rctngl_Pop_TaskAdd"))));
    const QDateTime start = QDateTime::fromString(
        m_window->findChild<QLineEdit *>(QStringLiteral("edt_PopTaskAdd_DateTime"))->text(),
        QStringLiteral("yyyy-MM-dd hh:mm"));
    QVERIFY(start.isValid());
    QVERIFY(start >= before.addSecs(60) && start <= before.addSecs(180));

    click(QStringLiteral("img_PopTaskAdd_Cancel"));
    QVERIFY(!shown(w(QStringLiteral("rctngl_Pop_TaskAdd"))));
    QVERIFY(shown(w(QStringLiteral("rctngl_Pop_Task"))));
    QVERIFY(shown(w(QStringLiteral("rctngl_Pop_Back"))));
    click(QStringLiteral("img_PopTask_Close"));
    QVERIFY(!shown(w(QStringLiteral("rctngl_Pop_Task"))));
    QVERIFY(!shown(w(QStringLiteral("rctngl_Pop_Back"))));
}

void tst_MainWindow::taskAdd_clockNeverAnswersIsReported()
{
    open();
    m_window->findChild<QTimer *>(u"tmr_TaskClock"_s)->setInterval(50);
    click(u"img_PopTask_Add"_s);
    m_window->findChild<QLineEdit *>(u"edt_PopTaskAdd_DateTime"_s)->setText(u"2027-3-28 2:30"_s);
    click(u"img_PopTaskAdd_OK"_s);
    QVERIFY(!shown(w(u"rctngl_Pop_TaskAdd"_s)));
    QVERIFY(m_dialogs->messages().isEmpty());
    // No device answers the clock: the user is told, once.
    QTRY_COMPARE(m_dialogs->messages(),
                 QStringList{u"Failed to set the time, please check your hardware!"_s});
}

void tst_MainWindow::popups_textPopupsTakeTheKeyboard_data()
{
    QTest::addColumn<int>("popup");
    QTest::addColumn<QString>("box");
    QTest::newRow("rename") << int(MainWindow::PopupRename) << u"edt_Pop_Input_Text"_s;
    QTest::newRow("new password") << int(MainWindow::PopupPassword) << u"edt_PopPassword_OldPassword"_s;
    QTest::newRow("manual add") << int(MainWindow::PopupAddDevice) << u"edt_PopAddmini_MAC"_s;
    QTest::newRow("register") << int(MainWindow::PopupRegister) << u"edt_Register_Account"_s;
}

void tst_MainWindow::popups_textPopupsTakeTheKeyboard()
{
    QFETCH(int, popup);
    QFETCH(QString, box);
    open();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->showPopup(popup);
    QCOMPARE(QApplication::focusWidget(), w(box));
    // What is typed at once lands in the box.
    auto *edit = qobject_cast<QLineEdit *>(w(box));
    const QString before = edit->text();
    QTest::keyClicks(QApplication::focusWidget(), u"ab"_s);
    QCOMPARE(edit->text(), before + u"ab"_s);
}

void tst_MainWindow::popups_escapeClosesAll()
{
    open();
    QTest::keyClick(m_window.get(), Qt::Key_Escape); // nothing open: no harm
    m_window->showPopup(MainWindow::PopupTasks);
    m_window->showPopup(MainWindow::PopupNewTask);
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    for (const char *name : {"rctngl_Pop_Task", "rctngl_Pop_TaskAdd", "rctngl_Pop_Back"})
        QVERIFY2(!shown(w(QString::fromLatin1(name))), name);
}

void tst_MainWindow::popups_dimmerClickCloses()
{
    open();
    m_window->showPopup(MainWindow::PopupAddDevice);
    QVERIFY(shown(w(QStringLiteral("rctngl_Pop_Back"))));
    QWidget *dimmer = w(QStringLiteral("rctngl_Pop_Back"));
    QTest::mouseClick(dimmer, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!shown(w(QStringLiteral("rctngl_Pop_Addmini"))));
    QVERIFY(!shown(dimmer));
}

void tst_MainWindow::popups_otherCloseHidesDimmer()
{
    open();
    m_window->showPopup(MainWindow::PopupDeviceSettings);
    click(QStringLiteral("img_Pop_DevInfo_Close"));
    QVERIFY(!shown(w(QStringLiteral("rctngl_Pop_DevInfo"))));
    QVERIFY(!shown(w(QStringLiteral("rctngl_Pop_Back"))));
}

void tst_MainWindow::lock_asksStoresAndUnlocks()
{
    open();
    m_dialogs->answerInput(QStringLiteral("pw 1"));
    click(QStringLiteral("img_More_Lock"));
    QCOMPARE(m_dialogs->shown().first().caption, QStringLiteral("Lock screen"));
    QCOMPARE(m_dialogs->shown().first().text, QStringLiteral("Lock password"));
    QCOMPARE(m_dialogs->messages(),
             QStringList{QStringLiteral("Please remember to lock screen password:pw 1")});
    QVERIFY(m_window->isScreenLocked());
    QCOMPARE(SettingsFile(iniPath()).lockPassword(), QStringLiteral("pw 1"));

    auto *box = m_window->findChild<QLineEdit *>(QStringLiteral("edt_Lock_Unlock"));
    m_dialogs->clearShown();
    box->setText(QStringLiteral("pw 1 ")); // blanks count
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(m_dialogs->messages(), QStringList{QStringLiteral("Input lock screen password error!")});
    QVERIFY(m_window->isScreenLocked());
    QVERIFY(box->text().isEmpty());

    box->setText(QStringLiteral("pw 1"));
    click(QStringLiteral("img_Lock_Unlock"));
    QVERIFY(!m_window->isScreenLocked());
    QVERIFY(box->text().isEmpty());
    QVERIFY(w(QStringLiteral("edt_More_Contact"))->isEnabled());
}

void tst_MainWindow::lock_storedPasswordLocksAtOnce()
{
    open();
    QVERIFY(m_ini->saveLockPassword(QStringLiteral("abc")));
    click(QStringLiteral("img_More_Lock"));
    QVERIFY(m_window->isScreenLocked());
    QVERIFY(m_dialogs->shown().isEmpty()); // no question asked
}

void tst_MainWindow::lock_emptyOrCancelledEntry()
{
    open();
    m_dialogs->answerInput(QString());
    click(QStringLiteral("img_More_Lock"));
    QCOMPARE(m_dialogs->messages(), QStringList{QStringLiteral("Please enter the lock screen password!")});
    QVERIFY(!m_window->isScreenLocked());

    m_dialogs->clearShown();
    m_dialogs->answerInput(std::nullopt);
    click(QStringLiteral("img_More_Lock"));
    QVERIFY(m_dialogs->messages().isEmpty());
    QVERIFY(!m_window->isScreenLocked());
    QVERIFY(SettingsFile(iniPath()).lockPassword().isEmpty());
}

void tst_MainWindow::lock_reminderInChinese()
{
    open({}, true);
    m_dialogs->answerInput(QStringLiteral("x9"));
    click(QStringLiteral("img_More_Lock"));
    QCOMPARE(m_dialogs->messages(), QStringList{QStringLiteral("请牢记锁屏密码：x9")});
}

// Writing the settings file fails (even for root: its path is a folder). The
// user is told, and the program goes on with what the file holds.
void tst_MainWindow::lock_failedSaveIsReported()
{
    open();
    QVERIFY(m_ini->saveLockPassword(u"abc"_s));
    QVERIFY(QFile::remove(iniPath()));
    QVERIFY(QDir().mkdir(iniPath()));

    m_dialogs->answerInput(u"abc"_s);
    click(u"img_More_Unlock"_s);
    QCOMPARE(m_dialogs->messages(), QStringList{u"Failed to save the lock screen password!"_s});
    QCOMPARE(m_ini->lockPassword(), u"abc"_s);

    // With the stored one gone from the file's copy in memory the lock asks
    // for a new one; that one cannot be kept either, so nothing locks.
    QVERIFY(QDir().rmdir(iniPath()));
    QVERIFY(m_ini->saveLockPassword({}));
    QVERIFY(QFile::remove(iniPath()));
    QVERIFY(QDir().mkdir(iniPath()));
    m_dialogs->clearShown();
    m_dialogs->answerInput(u"pw 2"_s);
    click(u"img_More_Lock"_s);
    QCOMPARE(m_dialogs->messages(), QStringList{u"Failed to save the lock screen password!"_s});
    QVERIFY(!m_window->isScreenLocked());
    QCOMPARE(m_ini->lockPassword(), QString());
}

void tst_MainWindow::unlockScreen_removesStoredPassword()
{
    open();
    click(QStringLiteral("img_More_Unlock"));
    QCOMPARE(m_dialogs->messages(),
             QStringList{QStringLiteral("The lock screen password function has been canceled!")});

    QVERIFY(m_ini->saveLockPassword(QStringLiteral("abc")));
    m_dialogs->clearShown();
    m_dialogs->answerInput(QStringLiteral("abd"));
    click(QStringLiteral("img_More_Unlock"));
    QCOMPARE(m_dialogs->messages(), QStringList{QStringLiteral("Please enter the lock screen password!")});
    QCOMPARE(m_ini->lockPassword(), QStringLiteral("abc"));

    m_dialogs->clearShown();
    m_dialogs->answerInput(QStringLiteral("abc"));
    click(QStringLiteral("img_More_Unlock"));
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
    m_window->findChild<QSpinBox *>(QStringLiteral("spnbx_Pop_DevInfo_Out"))->setValue(out);
    m_window->findChild<QSpinBox *>(QStringLiteral("spnbx_Pop_DevInfo_In"))->setValue(in);
    m_window->findChild<QSpinBox *>(QStringLiteral("spnbx_Pop_DevInfo_PWM"))->setValue(pwm);
    QCOMPARE(m_window->isIOSplitValid(), ok);
    m_window->showPopup(MainWindow::PopupDeviceSettings);
    click(QStringLiteral("img_Pop_DevInfo_IO"));
    const QStringList refusal = {QStringLiteral(
        "Input error:\rInput and output sum can not greater than 24;PWM number can not greater than 2.")};
    QCOMPARE(m_dialogs->messages(), ok ? QStringList() : refusal);
}

void tst_MainWindow::ioSplit_notANumberFails()
{
    open();
    auto *spin = m_window->findChild<QSpinBox *>(QStringLiteral("spnbx_Pop_DevInfo_In"));
    spin->findChild<QLineEdit *>()->setText(QString());
    QVERIFY(!m_window->isIOSplitValid());
}

void tst_MainWindow::devName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << QStringLiteral("Kitchen") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks only") << QStringLiteral("   ") << false;
    QTest::newRow("16 bytes") << QStringLiteral("abcdefghijklmnop") << true;
    QTest::newRow("17 bytes") << QStringLiteral("abcdefghijklmnopq") << false;
    QTest::newRow("16 bytes with end blanks") << QStringLiteral(" abcdefghijklmnop ") << true;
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
    const QString length = QStringLiteral("Password length requires 1 to 6 bytes!");
    const QString differ = QStringLiteral("Two different password!");
    QTest::newRow("ok") << "velto" << "abc" << "abc" << QString();
    QTest::newRow("six bytes") << "123456" << "654321" << "654321" << QString();
    QTest::newRow("old empty") << "" << "abc" << "abc" << length;
    QTest::newRow("new and retype empty") << "velto" << "" << "" << length;
    QTest::newRow("new too long") << "velto" << "1234567" << "1234567" << length;
    QTest::newRow("old too long") << "1234567" << "abc" << "abc" << length;
    QTest::newRow("three Chinese, 9 bytes") << "velto" << "密码们" << "密码们" << length;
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
    m_window->findChild<QLineEdit *>(QStringLiteral("edt_Pop_DevInfo_DevName"))
        ->setText(QStringLiteral("客厅的灯光组"));
    click(QStringLiteral("img_Pop_DevInfo_DevName"));
    m_window->findChild<QLineEdit *>(QStringLiteral("edt_Pop_DevInfo_Old"))->setText(QStringLiteral("a"));
    m_window->findChild<QLineEdit *>(QStringLiteral("edt_Pop_DevInfo_New"))->setText(QStringLiteral("b"));
    click(QStringLiteral("img_Pop_DevInfo_PSD"));
    click(QStringLiteral("img_Pop_DevInfo_RouterAdd"));
    QCOMPARE(m_dialogs->messages(),
             (QStringList{QStringLiteral("Device name length requires 1 to 16 bytes!"),
                          QStringLiteral("Two different password!"),
                          QStringLiteral("Input SSID name first!")}));
    QVERIFY(shown(w(QStringLiteral("rctngl_Pop_DevInfo"))));

    m_window->fillDeviceSettings(); // the password boxes start empty each time
    for (const char *box : {"edt_Pop_DevInfo_Old", "edt_Pop_DevInfo_New", "edt_Pop_DevInfo_Retype"})
        QVERIFY(m_window->findChild<QLineEdit *>(QString::fromLatin1(box))->text().isEmpty());
}

void tst_MainWindow::devSettings_noBandWhereTheActivationRowIsHidden()
{
    open();
    m_window->showPopup(MainWindow::PopupDeviceSettings);
    QWidget *popup = w(u"rctngl_Pop_DevInfo"_s);
    QWidget *password = w(u"img_Pop_DevInfo_PSD"_s);
    QWidget *activation = w(u"img_Pop_DevInfo_ACT"_s);
    QWidget *ioTitle = w(u"lbl_Pop_DevInfo_IO"_s);
    QWidget *routerAdd = w(u"img_Pop_DevInfo_RouterAdd"_s);
    const auto gapBelowPassword = [&] { return ioTitle->y() - password->geometry().bottom(); };
    const auto spaceBelowRouter = [&] {
        return popup->height() - (routerAdd->mapTo(popup, QPoint(0, routerAdd->height())).y());
    };
    const int popupCentre = popup->geometry().center().y();

    QVERIFY(activation->isHidden());
    QVERIFY2(gapBelowPassword() < 20, qPrintable(QString::number(gapBelowPassword())));
    QVERIFY(spaceBelowRouter() < 40);

    // Shown (by the cloud pages), the row gets its band back; hidden again, it goes.
    for (const char *name : {"Label58", "Label59", "img_Pop_DevInfo_ACT"})
        w(QString::fromLatin1(name))->show();
    QVERIFY(ioTitle->y() > activation->geometry().bottom());
    QVERIFY(activation->y() > password->geometry().bottom());
    QVERIFY(spaceBelowRouter() < 40);
    QVERIFY(qAbs(popup->geometry().center().y() - popupCentre) <= 1);

    for (const char *name : {"Label58", "Label59", "img_Pop_DevInfo_ACT"})
        w(QString::fromLatin1(name))->hide();
    QVERIFY(gapBelowPassword() < 20);
    QVERIFY(spaceBelowRouter() < 40);
}

void tst_MainWindow::rename_takesTheTypedName()
{
    open();
    m_window->m_renameName = ChannelName{7, 1, QStringLiteral("old")};
    m_window->showPopup(MainWindow::PopupRename);
    auto *box = m_window->findChild<QLineEdit *>(QStringLiteral("edt_Pop_Input_Text"));
    box->setText(QStringLiteral("Pump"));
    click(QStringLiteral("img_Pop_ReName_OK"));
    QCOMPARE(m_window->m_renameName, (ChannelName{7, 1, QStringLiteral("Pump")}));
    QVERIFY(!shown(w(QStringLiteral("rctngl_Pop_ReName"))));
}

void tst_MainWindow::enterKey_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("popup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("device name") << "edt_Pop_DevInfo_DevName" << int(MainWindow::PopupDeviceSettings)
                                 << "Device name length requires 1 to 16 bytes!" << true;
    QTest::newRow("router password") << "edt_Pop_DevInfo_RouterPWD" << int(MainWindow::PopupDeviceSettings)
                                     << "Input SSID name first!" << true;
    QTest::newRow("rename") << "edt_Pop_Input_Text" << int(MainWindow::PopupRename) << QString()
                            << false;
    QTest::newRow("other device box") << "edt_Pop_DevInfo_Old" << int(MainWindow::PopupDeviceSettings)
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
    QCOMPARE(shown(w(QStringLiteral("rctngl_Pop_Back"))), staysOpen);
}

void tst_MainWindow::pickPicture_drawsOnWhite()
{
    open();
    QImage source(40, 10, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y)
            source.setPixelColor(x, y, Qt::red);
    const QString path = m_dir->filePath(QStringLiteral("pic.png"));
    QVERIFY(source.save(path));
    m_dialogs->answerOpenFile(path);
    auto *target = m_window->findChild<QLabel *>(QStringLiteral("rctngl_Pop_DevInfo_NewImg"));
    m_window->pickPicture(target);
    QCOMPARE(m_dialogs->shown().first().text,
             QStringLiteral("Image Files|*.jpg;*.jpeg;*.bmp;*.png;*.gif"));
    const QImage drawn = target->pixmap().toImage();
    QCOMPARE(drawn.size(), QSize(200, 200)); // stretched, aspect not kept
    QCOMPARE(drawn.pixelColor(50, 100), QColor(Qt::red));
    QCOMPARE(drawn.pixelColor(150, 100), QColor(Qt::white)); // transparency on white
}

void tst_MainWindow::pickPicture_cancelOrUnreadableChangesNothing()
{
    open();
    auto *target = m_window->findChild<QLabel *>(QStringLiteral("rctngl_Pop_DevInfo_NewImg"));
    QPixmap before(10, 10);
    before.fill(Qt::green);
    target->setPixmap(before);
    m_dialogs->answerOpenFile(QString());
    m_window->pickPicture(target);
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
    Platform::setUrlOpener([&opened](const QUrl &url) { opened << url; });
    open(QStringLiteral("CloudURL=http://10.77.0.9:8080"));
    click(QStringLiteral("img_More_AboutUs"));
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://10.77.0.9:8080/index.php/Page/detail/item/about"))});
}

void tst_MainWindow::exit_savesLanguageAndKeepsDevices()
{
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[System]\nLanguage=0\nUDPSCanPort=%1\nDevListCount=1\n"
                              "[Device0]\nName=Hall\nMAC=5E 8A 1C 00 01 64\nIP=10.77.0.2\n")
                   .arg(m_port)
                   .toUtf8());
    file.close();
    open();
    click(QStringLiteral("rctngl_MainSetting_CN"));
    m_window.reset(); // closing the window saves

    SettingsFile saved(iniPath());
    saved.load();
    QVERIFY(saved.isChinese());
    QCOMPARE(saved.devices().size(), 1);
    QCOMPARE(saved.devices().first().name, QStringLiteral("Hall"));
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
