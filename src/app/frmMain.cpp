// The main window's life: building its objects in order at start-up, wiring
// their events, saving and freeing at exit, and the window's own keys.

#include "frmMain.h"

#include "untAddRouter.h"
#include "untFirstPaint.h"
#include "untIni.h"
#include "untIOTCtrlList.h"
#include "untIOTDev.h"
#include "untIOTDevList.h"
#include "untIOTUDP.h"
#include "untImgSwitch.h"
#include "untLang.h"
#include "untPlatform.h"
#include "untPopImgLst.h"
#include "untShellTags.h"
#include "untShellUi.h"
#include "untSkin.h"

#include "Dialogs.h"

#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>

namespace {
// Pixel width of the picture chooser and the side of each of its squares.
constexpr int ChooserWidth = 250;
constexpr int ChooserSquare = 60;
// The y the More entry moves to when trimNavigation hides the cloud entries.
constexpr int TrimmedMoreTop = 140;
} // namespace

Tfrm_Main::Tfrm_Main(TIniFile &ini, const QString &broadcastAddress, QWidget *parent, Start start)
    : QWidget(parent), FIni(ini), FBroadcast(broadcastAddress)
{
    setWindowTitle(QStringLiteral("Dozuv ORA"));
    setObjectName(QStringLiteral("frm_Main"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(QFont(UiFontFamily, 11));
    // The cover must exist before the deferred build can wait on its first paint.
    buildStartup();
    centreOnScreen();
    // Start::Now builds within the constructor; otherwise build runs once the start-up cover has
    // painted.
    if (start == Start::Now)
        build();
    else
        AfterFirstPaint(widget(QStringLiteral("rctngl_Startup")), this, [this] { build(); });
}

void Tfrm_Main::build()
{
    // Read before building: in the deferred start the window is already visible, and only then
    // must new children be shown here.
    const bool shown = isVisible();
    buildUi();
    FormCreate();
    FBuilt = true;
    if (!shown)
        return;
    // What is made in a shown window stays hidden until shown, unlike what
    // showing the window shows: show it as showing the window would have.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Popups and overlays their builders hid explicitly stay hidden, as do child top-level
        // windows.
        if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            child->show();
    }
}

void Tfrm_Main::centreOnScreen()
{
    // The screen under the pointer is where the user started the program.
    QScreen *start = QGuiApplication::screenAt(QCursor::pos());
    // screenAt gives null when the pointer is over no screen; the window's own screen is used
    // then.
    if (!start)
        start = screen();
    QRect frame = geometry();
    frame.moveCenter(start->availableGeometry().center());
    setGeometry(frame);
}

Tfrm_Main::~Tfrm_Main()
{
    FormDestroy();
}

void Tfrm_Main::FormCreate()
{
    LangInit();
    SkinLoad();
    dressSkin();
    LoadResImage(ctrl<QLabel>(QStringLiteral("img_Msg_Title_Refresh")), QStringLiteral("Refresh_N"));

    // The control panel binds its picture handler to the chooser.
    PopImgLst = new TPopImageList(this);
    PopImgLst->setPlacement(TPopImageList::TPlacement::TopCenter);
    PopImgLst->resize(ChooserWidth, PopImgLst->height());
    PopImgLst->setClientSquare(ChooserSquare);
    connect(PopImgLst, &TPopImageList::OnImgClick, this, &Tfrm_Main::PopImgClick);
    createTaskList();
    createInfraredTimers();
    // Settings load here, before the steps below read the login fields, stored devices, language
    // flag, cloud choice and lock password.
    FIni.Load();
    createCloud();
    restoreLogin();

    // The control panel and the task list bind the codec's events.
    GPIOAPI = std::make_unique<TZEL_GPIOAPI>();
    bindCodecEvents();
    createDevList();
    // Made before bindPanelEvents and before setAnimatedLang, which reads its width.
    IOTCtrlList = new TZEL_IOTCtrlList(widget(QStringLiteral("rctngl_Dev_Back")));
    bindPanelEvents();
    IOTDevList->setAnimatedLang(float(IOTCtrlList->width()));
    IOTDevList->Add(FIni.LoadedDevs());

    FLangSwitch->setisON(FIni.LangFlag());
    // Applies the restored switch state to the language.
    swh_Msg_Lang_StateSwitch();

    // Comes after both lists exist, since each reply adds to the device list and a refresh hides
    // the control list.
    createSearcher();
    FNowMainPage = TabDevice;
    startCloud();
    widget(QStringLiteral("rctngl_Startup"))->hide();
    // A stored lock password starts the window locked.
    LockScreen(!FIni.ReadLockPassword().isEmpty());
    trimNavigation();
    FTitleInfo->setText(LangTrans(QStringLiteral("Tavorin")));
    createRouterJoin();
}

void Tfrm_Main::FormDestroy()
{
    // A window closed before it was built has read and changed nothing.
    if (FDestroyed || !FBuilt)
        return;
    FDestroyed = true;
    // All state is saved before any object below is freed.
    FIni.SaveLanguage(FLangSwitch->isON());
    FIni.SaveLogin(ctrl<QCheckBox>(QStringLiteral("chk_User_Login_RemPSS"))->isChecked(),
                   ctrl<QCheckBox>(QStringLiteral("chk_User_Login_AutoLog"))->isChecked());
    stopCloud();
    FIni.SaveDevices(IOTDevList->GetIniDevs());
    // Sessions closing from here on must not reach the window's handlers.
    IOTDevList->disconnect(this);
    if (FBoundDev)
        FBoundDev->disconnect(this);
    SkinFree();
    delete PopImgLst;
    // Nulled so keyPressEvent and resizeEvent, which test these pointers, skip them after
    // teardown.
    PopImgLst = nullptr;
    delete IOTUDP;
    IOTUDP = nullptr;
    delete IOTDevList;
    IOTDevList = nullptr;
    delete IOTCtrlList;
    IOTCtrlList = nullptr;
    GPIOAPI.reset();
    delete AddRouter;
    AddRouter = nullptr;
}

void Tfrm_Main::restoreLogin()
{
    const TIniLogin login = FIni.LoadedLogin();
    ctrl<QCheckBox>(QStringLiteral("chk_User_Login_RemPSS"))->setChecked(login.RemPss);
    ctrl<QCheckBox>(QStringLiteral("chk_User_Login_AutoLog"))->setChecked(login.AutoLog);
    ctrl<QLineEdit>(QStringLiteral("edt_User_Login_Account"))->setText(login.Account);
    ctrl<QLineEdit>(QStringLiteral("edt_User_Login_Password"))->setText(login.Password);
}

void Tfrm_Main::createSearcher()
{
    IOTUDP = new TZEL_IOTUDP(UDPSCanPort, FBroadcast, this);
    connect(IOTUDP, &TZEL_IOTUDP::OnUDPReceive, this, &Tfrm_Main::onUDPReceive);
    connect(IOTUDP, &TZEL_IOTUDP::OnUDPTimeOut, this, &Tfrm_Main::onUDPTimeOut);
    // The message names 1901 whatever port is configured: it is the table's text.
    if (!IOTUDP->setActive(true)) {
        // With the port closed no refresh runs, so the list shows only the stored devices.
        dialogs().Message(QStringLiteral("1901 search port is occupied!"));
        return;
    }
    devListRefresh();
}

void Tfrm_Main::devListRefresh()
{
    IOTCtrlList->setAppeared(false);
    IOTDevList->RefreshClick();
    // Activating again lets a later refresh retry a port that failed at start-up.
    if (!IOTUDP->setActive(true) || !IOTUDP->SearchDevice()) {
        dialogs().Message(QStringLiteral("1901 search port is occupied!"));
        return;
    }
    // The overlay stays until onUDPTimeOut ends the search.
    ShowSearchOverlay(true, QStringLiteral("Search for devices ..."),
                      QStringLiteral("Tip: Login to control remote devices"));
}

void Tfrm_Main::onUDPReceive(const TUDPRcvRcd &ARxRcd)
{
    IOTDevList->Add(ARxRcd);
    // Each reply schedules a save rather than writing at once.
    scheduleDevSave();
}

void Tfrm_Main::onUDPTimeOut()
{
    ShowSearchOverlay(false);
    // When the search ends, the list is asked to connect its devices.
    IOTDevList->CnntSvr();
}

void Tfrm_Main::trimNavigation()
{
    // With the cloud on, every navigation entry stays and the cloud pages are shown instead.
    if (FIni.Cloud())
        return showCloudPages();
    QWidget *more = widget(QStringLiteral("img_Other"));
    more->move(more->x(), TrimmedMoreTop);
    for (const QString &name : {QStringLiteral("img_Setting"), QStringLiteral("img_Info"),
                                QStringLiteral("Label58"), QStringLiteral("Label59"),
                                QStringLiteral("img_Pop_DevInfo_ACT")})
        widget(name)->hide();
}

void Tfrm_Main::keyPressEvent(QKeyEvent *event)
{
    // Before build there are no popups to close, so Escape goes to QWidget.
    if (event->key() != Qt::Key_Escape || !FBuilt) {
        QWidget::keyPressEvent(event);
        return;
    }
    CloseAllPopups();
    // PopImgLst is null after FormDestroy.
    if (PopImgLst)
        PopImgLst->ClosePopup();
}

void Tfrm_Main::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // IOTDevList is null before build and after teardown.
    if (IOTDevList) {
        IOTDevList->setGeometry(IOTDevList->parentWidget()->rect());
        IOTDevList->DevListResize();
        IOTCtrlList->CtrlListResize();
    }
    QWidget *page = widget(QStringLiteral("rctngl_Msg_Back"));
    QWidget *lists = widget(QStringLiteral("rctngl_Msg_Newslist"));
    // Centres the lists horizontally and keeps their y: a 794-wide page and 600-wide lists give x
    // = (794 - 600) / 2 = 97.
    if (page && lists)
        lists->move((page->width() - lists->width()) / 2, lists->y());
}

void Tfrm_Main::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Nothing is retranslated until FContent is set.
    if (event->type() == QEvent::LanguageChange && FContent)
        retranslateUi();
}
