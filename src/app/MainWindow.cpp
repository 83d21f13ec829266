// The main window's life: building its objects in order at start-up, wiring
// their events, saving and freeing at exit, and the window's own keys.

#include "MainWindow.h"

#include "ClickTags.h"
#include "ControlPanel.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "DeviceSaver.h"
#include "FirstPaint.h"
#include "ImageSwitch.h"
#include "Language.h"
#include "LanSearch.h"
#include "PictureChooser.h"
#include "Platform.h"
#include "Ports.h"
#include "RouterJoin.h"
#include "SearchReply.h"
#include "SettingsFile.h"
#include "ShellUi.h"
#include "Skin.h"

#include "Dialogs.h"

#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QThreadPool>

namespace {
// Off by default; "tavorin.startup.debug=true" says when the window's build
// begins, for a slow start's diagnosis and for scripts that must wait for it.
Q_LOGGING_CATEGORY(lcStartup, "tavorin.startup", QtInfoMsg)
constexpr int ChooserWidth = 250;
constexpr int ChooserSquare = 60;
constexpr int TrimmedMoreTop = 140;
constexpr int FullMoreTop = 260;
} // namespace

MainWindow::MainWindow(SettingsFile &ini, const QString &broadcastAddress, QWidget *parent, Start start)
    : QWidget(parent), m_settings(ini), m_broadcastAddress(broadcastAddress)
{
    setWindowTitle(QStringLiteral("Dozuv ORA"));
    setObjectName(QStringLiteral("mainWindow"));
    setFont(QFont(Platform::UiFontFamily, 11));
    buildCanvas();
    buildStartup();
    centreOnScreen();
    if (start == Start::Now) {
        build();
        return;
    }
    afterFirstPaint(namedWidget(QStringLiteral("startupCover")), this, [this] { buildFirstScreen(); });
}

void MainWindow::buildFirstScreen()
{
    prepareFirstScreen();
    m_settings.load();
    prepareRowPictures();
    buildFront();
    // A locked window shows no device before its lock screen.
    if (!m_settings.lockPassword().isEmpty()) {
        build();
        return;
    }
    namedWidget(QStringLiteral("startupCover"))->hide();
    showMadeControls();
    afterFirstPaint(m_deviceList, this, [this] { build(); });
}

void MainWindow::build()
{
    // A quit asked for from here on is handled once the window is whole.
    qCDebug(lcStartup) << "building the window";
    if (!m_content) {
        m_settings.load();
        buildFront();
    }
    buildUi();
    createObjects();
    m_built = true;
    showMadeControls();
}

void MainWindow::showMadeControls()
{
    if (!isVisible())
        return;
    // What is made in a shown window stays hidden until shown, unlike what
    // showing the window shows: show it as showing the window would have
    // (parents come before their children here).
    for (QWidget *child : m_canvas->findChildren<QWidget *>()) {
        if (child->isHidden() && !child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide)
            && child->parentWidget()->isVisible())
            child->show();
    }
}

QScreen *MainWindow::startScreen() const
{
    // The screen under the pointer is where the user started the program.
    QScreen *start = QGuiApplication::screenAt(QCursor::pos());
    return start ? start : screen();
}

void MainWindow::centreOnScreen()
{
    QRect frame = geometry();
    frame.moveCenter(startScreen()->availableGeometry().center());
    setGeometry(frame);
}

void MainWindow::buildCanvas()
{
    // The window's controls sit at fixed places on a canvas of the design's
    // size. A window smaller than that (a small screen, a large scale)
    // shows the canvas in a scroll area: nothing shrinks or moves, and
    // every control is still reached, by scrolling or by Tab, which
    // scrolls to it. At the design's size the scroll area shows nothing of
    // its own.
    setMaximumSize(ClientWidth, ClientHeight);
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(ClientWidth, ClientHeight);
    m_canvasArea = new QScrollArea(this);
    m_canvasArea->setObjectName(QStringLiteral("canvasScrollArea"));
    m_canvasArea->setFrameShape(QFrame::NoFrame);
    m_canvasArea->setFocusPolicy(Qt::NoFocus);
    // Sized before it takes the canvas, so that it never thinks it needs
    // scroll bars at the design's size.
    m_canvasArea->setGeometry(rect());
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("canvas"));
    m_canvas->setFixedSize(ClientWidth, ClientHeight);
    m_canvasArea->setWidget(m_canvas);
}

void MainWindow::fitToScreen(QScreen *target)
{
    QScreen *on = target ? target : startScreen();
    // The frame's title bar is not known before the window is shown.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QSize room = on->availableGeometry().size() - QSize(0, titleBar);
    // A scroll bar one way takes room the other way: the window grows by
    // it, where it can, rather than scroll both ways.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize wanted(ClientWidth, ClientHeight);
    if (room.height() < ClientHeight)
        wanted.rwidth() += bar;
    if (room.width() < ClientWidth)
        wanted.rheight() += bar;
    setMaximumSize(wanted);
    resize(wanted.boundedTo(room).expandedTo(minimumSize()));
    QRect frame = geometry();
    frame.moveCenter(on->availableGeometry().center());
    setGeometry(frame);
}

MainWindow::~MainWindow()
{
    saveAndRelease();
    // The start's pool jobs use the font database: they end before the
    // application that owns it, even when the window closes at once.
    QThreadPool::globalInstance()->waitForDone();
}

void MainWindow::createObjects()
{
    Skin::load();
    applySkin();
    Skin::showPicture(named<QLabel>(QStringLiteral("messageRefreshButton")), QStringLiteral("Refresh_N"));

    // The control panel binds its picture handler to the chooser.
    m_pictureChooser = new PictureChooser(this);
    m_pictureChooser->setPlacement(PictureChooser::Placement::TopCenter);
    m_pictureChooser->resize(ChooserWidth, m_pictureChooser->height());
    m_pictureChooser->setCellSide(ChooserSquare);
    connect(m_pictureChooser, &PictureChooser::pictureChosen, this, &MainWindow::onPictureChosen);
    createTaskList();
    createInfraredTimers();
    createCloud();
    restoreLogin();

    // The control panel and the task list bind the codec's events.
    m_replyDecoder = std::make_unique<DeviceReplyDecoder>();
    connectReplyDecoder();
    connectDevList();
    m_controlPanel = new ControlPanel(namedWidget(QStringLiteral("devicePage")));
    connectControlPanel();
    m_deviceList->setPanelWidth(float(m_controlPanel->width()));

    m_languageSwitch->setOn(m_settings.isChinese());
    onLanguageSwitchClicked();

    createLanSearch();
    m_currentPage = TabDevice;
    m_titleLabel->setText(Language::lookup(QStringLiteral("Tavorin")));
    startCloud();
    namedWidget(QStringLiteral("startupCover"))->hide();
    setScreenLocked(!m_settings.lockPassword().isEmpty());
    trimNavigation();
    createRouterJoin();
    setUpKeyboard();
    // Last: the window's own set-up looks its controls up by name, and every
    // device would lengthen each look-up. The search and the cloud answer
    // only once this has returned, so stored devices still come first.
    m_deviceList->addStoredDevices(m_settings.devices(m_storedShown));
    m_storedShown = m_settings.deviceCount();
}

void MainWindow::saveAndRelease()
{
    // A window closed before it was built has read and changed nothing.
    if (m_destroyed || !m_built)
        return;
    m_destroyed = true;
    m_settings.saveLanguage(m_languageSwitch->isOn());
    m_settings.saveLogin(named<QCheckBox>(QStringLiteral("rememberPasswordCheck"))->isChecked(),
                   named<QCheckBox>(QStringLiteral("autoLoginCheck"))->isChecked());
    stopCloud();
    // Written before the window goes, after any save still on its way.
    m_deviceSaver->save(m_deviceList->storedDevices());
    m_deviceSaver->waitForWrites();
    // Sessions closing from here on must not reach the window's handlers.
    m_deviceList->disconnect(this);
    if (m_boundRow)
        m_boundRow->disconnect(this);
    Skin::unload();
    delete m_pictureChooser;
    m_pictureChooser = nullptr;
    delete m_lanSearch;
    m_lanSearch = nullptr;
    delete m_deviceList;
    m_deviceList = nullptr;
    delete m_controlPanel;
    m_controlPanel = nullptr;
    m_replyDecoder.reset();
    delete m_routerJoin;
    m_routerJoin = nullptr;
}

void MainWindow::restoreLogin()
{
    const RememberedLogin login = m_settings.rememberedLogin();
    named<QCheckBox>(QStringLiteral("rememberPasswordCheck"))->setChecked(login.rememberPassword);
    named<QCheckBox>(QStringLiteral("autoLoginCheck"))->setChecked(login.autoLogin);
    named<QLineEdit>(QStringLiteral("loginAccountEdit"))->setText(login.account);
    named<QLineEdit>(QStringLiteral("loginPasswordEdit"))->setText(login.password);
}

void MainWindow::createLanSearch()
{
    m_lanSearch = new LanSearch(Ports::searchUdp, m_broadcastAddress, this);
    connect(m_lanSearch, &LanSearch::replyReceived, this, &MainWindow::onSearchReply);
    connect(m_lanSearch, &LanSearch::finished, this, &MainWindow::onSearchFinished);
    // The message names 1901 whatever port is configured: it is the table's text.
    if (!m_lanSearch->setListening(true)) {
        dialogs().message(QStringLiteral("1901 search port is occupied!"));
        return;
    }
    startSearch();
}

void MainWindow::startSearch()
{
    m_controlPanel->setOpen(false);
    m_deviceList->dropAllLinks();
    if (!m_lanSearch->setListening(true) || !m_lanSearch->search()) {
        dialogs().message(QStringLiteral("1901 search port is occupied!"));
        return;
    }
    // The tip points at the User page, so it shows only where that page does.
    showSearchOverlay(true, QStringLiteral("Search for devices ..."),
                      m_settings.showsCloudPages() ? QStringLiteral("Tip: Login to control remote devices")
                                                   : QString());
}

void MainWindow::onSearchReply(const SearchReply &reply)
{
    m_deviceList->addSearchReply(reply);
    scheduleDeviceSave();
}

void MainWindow::onSearchFinished()
{
    showSearchOverlay(false);
    m_deviceList->routeSilentRowsToRelay();
}

void MainWindow::trimNavigation()
{
    showCloudPages(m_settings.showsCloudPages());
}

// Hidden, the User and Message tabs leave their place to More.
void MainWindow::showCloudPages(bool show)
{
    placeTabs(show);
    for (const QString &name : {QStringLiteral("activationLabel"), QStringLiteral("activationHintLabel"),
                                QStringLiteral("activateButton")})
        namedWidget(name)->setVisible(show);
    auto *check = named<QCheckBox>(QStringLiteral("cloudPagesCheck"));
    const QSignalBlocker quiet(check);
    check->setChecked(show);
}

void MainWindow::placeTabs(bool showCloudPages)
{
    QWidget *more = namedWidget(QStringLiteral("moreTab"));
    more->move(more->x(), showCloudPages ? FullMoreTop : TrimmedMoreTop);
    namedWidget(QStringLiteral("userTab"))->setVisible(showCloudPages);
    namedWidget(QStringLiteral("messageTab"))->setVisible(showCloudPages);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || !m_built) {
        QWidget::keyPressEvent(event);
        return;
    }
    closeAllPopups();
    if (m_pictureChooser)
        m_pictureChooser->dismiss();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_canvasArea->setGeometry(rect());
    if (m_deviceList) {
        m_deviceList->setGeometry(m_deviceList->parentWidget()->rect());
        m_deviceList->relayout();
        m_controlPanel->relayout();
    }
    QWidget *page = namedWidget(QStringLiteral("messagePage"));
    QWidget *lists = namedWidget(QStringLiteral("messageListFrame"));
    if (page && lists)
        lists->move((page->width() - lists->width()) / 2, lists->y());
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_content)
        retranslateUi();
}
