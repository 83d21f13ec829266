// Building the main window's fixed parts: the left bar, the four pages, the
// overlays, the lock screen and the start-up splash. Colours and pictures
// are put on by the skin step (MainWindow_skin.cpp).

#include "MainWindow.h"
#include "TagButton.h"

#include "BusyIndicator.h"
#include "ClickTags.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "ImageSwitch.h"
#include "Language.h"
#include "LinkLabel.h"
#include "Platform.h"
#include "SettingsFile.h"
#include "ShellUi.h"
#include "Skin.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QThreadPool>

namespace {
// Each page sits right of the left bar and fills the rest of the design width: 1024 - 230 = 794.
// The More page's cards at x 40, 714 wide, leave 40 on each side of it.
constexpr int PageWidth = MainWindow::ClientWidth - MainWindow::LeftBarWidth;
constexpr int TitleHeight = 60;
// The four tabs stack from y 80 in steps of 60, so they cover y 80 to 320 of the left bar.
constexpr int TabTop = 80;
constexpr int TabHeight = 60;

// In content coordinates this is {230, 0, 794, 680}, the area right of the left bar.
QRect pageRect()
{
    return {MainWindow::LeftBarWidth, 0, PageWidth, MainWindow::ClientHeight};
}

// Integer division drops the odd pixel: a 360 wide card in a 794 wide area at x 0 starts at (794 -
// 360) / 2 = 217. When w or h is larger than the area, the offset goes negative and the result
// spills past the area's left or top edge.
QRect centred(int w, int h, const QRect &area)
{
    return {area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h};
}

// Makes a titled page: a title bar TitleHeight tall across the top, with a bold white caption
// named after the bar (for example "userTitleBarCaption"). The page starts hidden, so it shows
// only once it is chosen. The device page does not use this and has no title bar.
QFrame *makePage(QWidget *parent, const QString &name, const QString &titleName,
                 const QString &title)
{
    QFrame *page = ShellUi::makeFrame(parent, name, pageRect());
    QFrame *bar = ShellUi::makeFrame(page, titleName, {0, 0, PageWidth, TitleHeight});
    QLabel *caption = ShellUi::makeLabel(bar, titleName + QStringLiteral("Caption"),
                                title, {30, 0, 400, TitleHeight}, 16, true);
    caption->setStyleSheet(QStringLiteral("color: white;"));
    page->hide();
    return page;
}
} // namespace

void MainWindow::prepareFirstScreen()
{
    // Log_BG is among these, and buildFront draws it into the left bar's title picture.
    Skin::prepare({QStringLiteral("Log_BG"), QStringLiteral("MainSettingBG_N"), QStringLiteral("MainSettingBG_S"),
                   QStringLiteral("Home_S"), QStringLiteral("Setting_N"), QStringLiteral("Message_N"),
                   QStringLiteral("More_N"), QStringLiteral("Main_Boy"), QStringLiteral("Add_N"),
                   QStringLiteral("Add_HL"), QStringLiteral("Remove_N"), QStringLiteral("Remove_HL"),
                   QStringLiteral("Refresh_N"), QStringLiteral("Refresh_HL"), QStringLiteral("DeviceCell_N"),
                   QStringLiteral("NetOffLine")});
    // Setting up the fonts (fontconfig reads its whole configuration) is
    // the largest part of the first text drawn.
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
}

// Reads records from index 0, as many as rowsIn says fit in the design's client height (not the
// window's present size), and asks Skin for each record's type picture. With no stored devices the
// list is empty.
void MainWindow::prepareRowPictures()
{
    QStringList pictures;
    for (const StoredDevice &dev : m_settings.devices(0, DeviceListView::rowsIn(ClientHeight)))
        pictures.append(DeviceRow::typePictureName(dev.deviceType));
    Skin::prepare(pictures);
}

// Needs m_canvas to exist already, since m_content takes its rectangle. The language is set up and
// chosen before any control is made.
void MainWindow::buildFront()
{
    Language::init();
    Language::select(m_settings.isChinese() ? Language::Chinese : Language::English);
    m_content = new QWidget(m_canvas);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setGeometry(m_canvas->rect());

    // The left bar and the device page must exist before the lookups below. named and namedWidget
    // return null for a name that has not been made yet.
    buildLeftBar();
    buildDevicePage();
    ShellUi::fillFrame(named<QFrame>(QStringLiteral("leftBar")), SkinColor::MidBlue);
    ShellUi::fillFrame(named<QFrame>(QStringLiteral("devicePage")), SkinColor::LightBlue);
    Skin::fillWithPicture(namedWidget(QStringLiteral("leftBarTitlePicture")), QStringLiteral("Log_BG"));
    selectTab(TabDevice);
    applyLanguageColors(m_settings.isChinese());
    // Shows or hides the cloud tabs as the stored setting says.
    placeTabs(m_settings.showsCloudPages());
    // Makes m_deviceList, which the loop below needs.
    createDevList();
    // The rows in view come now (a record that gets no row takes no place),
    // the others once these are on screen.
    const int stored = m_settings.deviceCount();
    // Hands over one record at a time, and m_storedShown counts records given, not rows made. With
    // 20 stored records, 8 rows per view and record 3 giving no row, records 0 to 8 are given,
    // m_storedShown ends at 9 and the list holds 8 rows. With no records the loop does nothing.
    while (m_deviceList->count() < m_deviceList->rowsPerView() && m_storedShown < stored)
        m_deviceList->addStoredDevices(m_settings.devices(m_storedShown++, 1));
}

// The pages append to m_pages after the device page, so their indexes are device 0, user 1,
// message 2 and more 3. Widgets made later are stacked above earlier siblings. That puts the
// overlays above the pages, and the lock screen above m_content on the canvas.
void MainWindow::buildUi()
{
    buildUserPage();
    buildMessagePage();
    buildMorePage();
    buildOverlays();
    buildPopups();
    buildLockScreen();
    // The start-up cover, made first, stays above all until createObjects ends.
    namedWidget(QStringLiteral("startupCover"))->raise();

    // This runs after every popup and the lock screen exist, so each line edit that carries an
    // "enterTag" property gets Enter routed to onPopupEnterPressed, with the edit as sender. An
    // edit made after this scan gets no such connection.
    const auto edits = findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits) {
        if (edit->property("enterTag").isValid())
            connect(edit, &QLineEdit::returnPressed, this, [this, edit] { onPopupEnterPressed(edit); });
    }
}

// The bar is a full-height, 230 wide frame at the content's left edge. The tabs and language
// buttons look it up by its name "leftBar".
void MainWindow::buildLeftBar()
{
    QFrame *bar = ShellUi::makeFrame(m_content, QStringLiteral("leftBar"),
                           {0, 0, LeftBarWidth, ClientHeight});
    // The title picture is 230 x 120; its top and bottom margins hide
    // above the bar and under the tabs.
    QLabel *title = ShellUi::makePicture(bar, QStringLiteral("leftBarTitlePicture"),
                                {0, -20, LeftBarWidth, 120});
    // The label is a child of the title picture, so (92, 40) there is (92, 20) in the bar, given
    // the picture's -20 offset.
    m_titleLabel = new QLabel(title);
    m_titleLabel->setObjectName(QStringLiteral("leftBarTitleLabel"));
    m_titleLabel->setGeometry(92, 40, 126, 44);
    m_titleLabel->setFont(QFont(Platform::UiFontFamily, 15, QFont::Bold));
    m_titleLabel->setStyleSheet(
        QStringLiteral("color: white; background-color: %1;").arg(SkinColor::DarkBlue.name()));
    // Made after the title label, so this picture is stacked above the label's right end, which it
    // overlaps (x 190 to 216 against the label's 92 to 218).
    ShellUi::makePicture(title, QStringLiteral("loginStatePicture"), {190, 49, 26, 26});
    // Clicks on the title text reach the picture beneath.
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Tabs land at y 80, 140, 200 and 260. Each carries its own tag, which onLeftBarClicked tells
    // apart.
    buildTab(QStringLiteral("deviceTab"), QStringLiteral("Device"), TabDevice, TabTop);
    buildTab(QStringLiteral("userTab"), QStringLiteral("User"), TabUser, TabTop + TabHeight);
    buildTab(QStringLiteral("messageTab"), QStringLiteral("Message"), TabMessage,
             TabTop + 2 * TabHeight);
    buildTab(QStringLiteral("moreTab"), QStringLiteral("More"), TabMore, TabTop + 3 * TabHeight);

    // Both buttons sit 70 px above the bar's bottom (y 610), at x 40 and 120, and share the tabs'
    // handler. Only their tags LangCN and LangEN separate them from tab clicks.
    buildLangButton(QStringLiteral("chineseButton"), QStringLiteral("CN"), LangCN, 40);
    buildLangButton(QStringLiteral("englishButton"), QStringLiteral("EN"), LangEN, 120);
}

// Precondition: the "leftBar" frame exists, since the tab is parented to whatever namedWidget
// finds.
void MainWindow::buildTab(const QString &name, const QString &caption, int tag, int top)
{
    auto *tab = new TagButton(namedWidget(QStringLiteral("leftBar")), name, tag,
                               {0, top, LeftBarWidth, TabHeight});
    auto *icon = ShellUi::makePicture(tab, name + QStringLiteral("Icon"), {40, 15, 30, 30});
    // The icon lets clicks through to the tab button under it.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    QLabel *label = ShellUi::makeLabel(tab, name + QStringLiteral("Caption"), caption,
                              {90, 0, 130, TabHeight}, 13, true);
    label->setStyleSheet(QStringLiteral("color: white;"));
    connect(tab, &TagButton::clicked, this, &MainWindow::onLeftBarClicked);
}

void MainWindow::buildLangButton(const QString &name, const QString &caption, int tag, int left)
{
    // Language buttons take their caption through TagButton itself, while tabs draw theirs as a
    // separate label.
    auto *button = new TagButton(namedWidget(QStringLiteral("leftBar")), name, tag,
                                  {left, ClientHeight - 70, 70, 34}, caption);
    button->captionLabel()->setStyleSheet(QStringLiteral("color: white;"));
    connect(button, &TagButton::clicked, this, &MainWindow::onLeftBarClicked);
}

// Unlike the other pages it has no title bar and is not hidden here. It is appended first, so it
// is m_pages index 0.
void MainWindow::buildDevicePage()
{
    // The device list and the control panel take this page when they exist.
    QFrame *page = ShellUi::makeFrame(m_content, QStringLiteral("devicePage"), pageRect());
    m_pages.append(page);
}

void MainWindow::buildUserPage()
{
    QFrame *page = makePage(m_content, QStringLiteral("userPage"),
                            QStringLiteral("userTitleBar"), QStringLiteral("User"));
    m_pages.append(page);

    // Account information, shown behind the login panel once logged in.
    ShellUi::makeLabel(page, QStringLiteral("accountNameLabel"), {}, {40, 80, 400, 30}, 14, true);
    ShellUi::makeLabel(page, QStringLiteral("lastLoginTimeCaption"), QStringLiteral("last login time:"),
              {40, 115, 160, 26});
    ShellUi::makeLabel(page, QStringLiteral("lastLoginTimeLabel"), {}, {200, 115, 240, 26});
    ShellUi::makeLabel(page, QStringLiteral("lastLoginIPCaption"), QStringLiteral("last login IP:"),
              {40, 145, 160, 26});
    ShellUi::makeLabel(page, QStringLiteral("lastLoginIPLabel"), {}, {200, 145, 240, 26});
    // Each row gives the label name, the edit name and the caption. Profile code finds the edits
    // by these names.
    const QList<std::tuple<QString, QString, QString>> fields = {
        {QStringLiteral("profileNicknameLabel"), QStringLiteral("profileNicknameEdit"), QStringLiteral("NickName:")},
        {QStringLiteral("profileEmailLabel"), QStringLiteral("profileEmailEdit"), QStringLiteral("Email:")},
        {QStringLiteral("profileNameLabel"), QStringLiteral("profileNameEdit"), QStringLiteral("User Name:")},
        {QStringLiteral("profilePhoneLabel"), QStringLiteral("profilePhoneEdit"), QStringLiteral("Telephone:")},
        {QStringLiteral("profileAddressLabel"), QStringLiteral("profileAddressEdit"), QStringLiteral("Address:")},
        {QStringLiteral("profileRemarkLabel"), QStringLiteral("profileRemarkEdit"), QStringLiteral("Remark:")},
    };
    // Six rows, 40 apart, at tops 190, 230, 270, 310, 350 and 390. Captions sit at x 40 and edits
    // at x 190, 260 wide.
    int top = 190;
    for (const auto &[labelName, editName, caption] : fields) {
        ShellUi::makeLabel(page, labelName, caption, {40, top, 150, 30});
        ShellUi::makeEdit(page, editName, {190, top, 260, 30});
        top += 40;
    }
    const QList<std::tuple<QString, int, QString>> buttons = {
        {QStringLiteral("changePasswordButton"), UserChangePassword, QStringLiteral("Change password")},
        {QStringLiteral("changeProfileButton"), UserChangeProfile, QStringLiteral("Change information")},
        {QStringLiteral("feedbackButton"), UserFeedback, QStringLiteral("Feedback")},
        {QStringLiteral("cloudDevicesButton"), UserCloudDevices, QStringLiteral("Manage cloud devices")},
        {QStringLiteral("syncToLocalButton"), UserSyncToLocal, QStringLiteral("Synchronized to local")},
        {QStringLiteral("syncToCloudButton"), UserSyncToCloud, QStringLiteral("Synchronized to cloud")},
        {QStringLiteral("logOutButton"), UserLogOut, QStringLiteral("Log out")},
    };
    // Seven buttons in a column at x 490, 48 tall and 58 apart, at tops 80, 138 and so on up to
    // 428.
    top = 80;
    for (const auto &[name, tag, caption] : buttons) {
        new TagButton(page, name, tag, {490, top, 260, 48}, caption);
        top += 58;
    }
    // The badge is a child of the feedback button, placed near its right end (x 220 of its 260
    // width), and hidden at first.
    QFrame *badge = ShellUi::makeFrame(namedWidget(QStringLiteral("feedbackButton")),
                             QStringLiteral("feedbackBadge"), {220, 12, 24, 24});
    QLabel *count = ShellUi::makeLabel(badge, QStringLiteral("feedbackBadgeLabel"), {},
                              {0, 0, 24, 24}, 9, true);
    count->setAlignment(Qt::AlignCenter);
    count->setStyleSheet(QStringLiteral("color: white;"));
    badge->hide();

    // The login panel covers the page until a login succeeds.
    QFrame *login = ShellUi::makeFrame(page, QStringLiteral("loginPanel"),
                             {0, TitleHeight, PageWidth, ClientHeight - TitleHeight});
    const QRect card = centred(360, 380, login->rect());
    ShellUi::makePicture(login, QStringLiteral("loginCard"), card);
    ShellUi::makeLabel(login, QStringLiteral("loginAccountLabel"), QStringLiteral("Account:"),
              {card.x() + 30, card.y() + 40, 300, 26});
    QLineEdit *account = ShellUi::makeEdit(login, QStringLiteral("loginAccountEdit"),
                                  {card.x() + 30, card.y() + 68, 300, 34});
    ShellUi::makeLabel(login, QStringLiteral("loginPasswordLabel"), QStringLiteral("Password:"),
              {card.x() + 30, card.y() + 110, 300, 26});
    QLineEdit *password = ShellUi::makeEdit(login, QStringLiteral("loginPasswordEdit"),
                                   {card.x() + 30, card.y() + 138, 300, 34}, true);
    // Both edits carry the login button's own tag, so Enter in either acts like clicking Login
    // through the edit scan in buildUi.
    account->setProperty("enterTag", PopLogin);
    password->setProperty("enterTag", PopLogin);
    auto *remember = new QCheckBox(login);
    remember->setObjectName(QStringLiteral("rememberPasswordCheck"));
    remember->setGeometry(card.x() + 30, card.y() + 184, 185, 26);
    ShellUi::setSourceText(remember, QStringLiteral("Remember password"));
    auto *autoLogin = new QCheckBox(login);
    autoLogin->setObjectName(QStringLiteral("autoLoginCheck"));
    autoLogin->setGeometry(card.x() + 220, card.y() + 184, 110, 26);
    ShellUi::setSourceText(autoLogin, QStringLiteral("Auto Login"));
    auto *loginButton = new TagButton(login, QStringLiteral("loginButton"), PopLogin,
                                       {card.x() + 30, card.y() + 228, 300, 46},
                                       QStringLiteral("Login"));
    // The login button sits on a page, yet it goes through the popup dispatcher, which handles
    // PopLogin.
    connect(loginButton, &TagButton::clicked, this, &MainWindow::onPopupClicked);
    auto *registerLink = new LinkLabel(login);
    registerLink->setObjectName(QStringLiteral("registerLink"));
    registerLink->setGeometry(card.x() + 30, card.y() + 290, 300, 26);
    registerLink->setAlignment(Qt::AlignCenter);
    ShellUi::setSourceText(registerLink, QStringLiteral("Register"));
}

void MainWindow::buildMessagePage()
{
    QFrame *page = makePage(m_content, QStringLiteral("messagePage"),
                            QStringLiteral("messageTitleBar"), QStringLiteral("Message"));
    m_pages.append(page);
    // The refresh picture is placed 60 px from the title bar's right end: x 734, 36 x 36.
    ShellUi::makePicture(namedWidget(QStringLiteral("messageTitleBar")), QStringLiteral("messageRefreshButton"),
                {PageWidth - 60, 12, 36, 36});
    // The frame is 700 wide and centred in the 794 wide page: x 47, y 70, height 600. The list
    // inside keeps a 4 px margin.
    QFrame *lists = ShellUi::makeFrame(page, QStringLiteral("messageListFrame"),
                             {(PageWidth - 700) / 2, TitleHeight + 10, 700,
                              ClientHeight - TitleHeight - 20});
    auto *list = new QListWidget(lists);
    list->setObjectName(QStringLiteral("messageList"));
    list->setGeometry(lists->rect().adjusted(4, 4, -4, -4));
    list->setFrameShape(QFrame::NoFrame);
    list->setStyleSheet(QStringLiteral("background: transparent;"));
}

void MainWindow::buildMorePage()
{
    QFrame *page = makePage(m_content, QStringLiteral("morePage"),
                            QStringLiteral("moreTitleBar"), QStringLiteral("More"));
    m_pages.append(page);
    // Every button made through this helper is routed to onMorePageClicked by its tag.
    const auto moreButton = [this, page](const QString &name, int tag, const QRect &r,
                                         const QString &caption) {
        auto *button = new TagButton(page, name, tag, r, caption);
        connect(button, &TagButton::clicked, this, &MainWindow::onMorePageClicked);
    };
    moreButton(QStringLiteral("aboutButton"), MoreAboutUs, {40, 84, 714, 50},
               QStringLiteral("About us"));

    // The cards stack down the page: About 84 to 134, feedback 150 to 400, language 416 to 476,
    // lock buttons 500 to 548, cloud 564 to 664. That leaves 16 px above the 680 bottom.
    QFrame *card = ShellUi::makeFrame(page, QStringLiteral("anonymousFeedbackCard"), {40, 150, 714, 250});
    ShellUi::makeLabel(card, QStringLiteral("anonymousFeedbackLabel"), QStringLiteral("Anonymous feedback"),
              {16, 8, 400, 30}, 12, true);
    auto *memo = new QPlainTextEdit(card);
    memo->setObjectName(QStringLiteral("anonymousFeedbackEdit"));
    memo->setGeometry(16, 40, 682, 130);
    ShellUi::makeLabel(card, QStringLiteral("contactLabel"), QStringLiteral("Contact"),
              {16, 188, 90, 34});
    QLineEdit *contact = ShellUi::makeEdit(card, QStringLiteral("contactEdit"), {110, 188, 400, 34});
    ShellUi::setSourcePlaceholder(contact, QStringLiteral("(Email , QQ , Telphone ... )"));
    auto *send = new TagButton(card, QStringLiteral("anonymousFeedbackSendButton"), MoreFeedback,
                                {538, 182, 160, 46}, QStringLiteral("Send"));
    connect(send, &TagButton::clicked, this, &MainWindow::onMorePageClicked);

    QFrame *langRow = ShellUi::makeFrame(page, QStringLiteral("languageCard"), {40, 416, 714, 60});
    ShellUi::makeLabel(langRow, QStringLiteral("languageLabel"), QStringLiteral("Language 语言"),
              {16, 0, 200, 60}, 12, true);
    // On: Chinese. Off it stands out no more than an unchosen language button.
    m_languageSwitch = new ImageSwitch(langRow, Skin::pixmap(QStringLiteral("Button_HL")),
                                   Skin::pixmap(QStringLiteral("Button_HL")),
                                   Skin::pixmap(QStringLiteral("Button_Off")), 230, 12, 90, 36);
    m_languageSwitch->setObjectName(QStringLiteral("languageSwitch"));
    m_languageSwitch->captionLabel()->setText(QStringLiteral("中文"));
    connect(m_languageSwitch, &ImageSwitch::clicked, this, &MainWindow::onLanguageSwitchClicked);
    ShellUi::makeLabel(langRow, QStringLiteral("languageStateLabel"), QStringLiteral("English"),
              {340, 0, 200, 60}, 12);

    // The two lock buttons share one row, side by side at x 40 and 260.
    moreButton(QStringLiteral("lockScreenButton"), MoreLock, {40, 500, 200, 48},
               QStringLiteral("Lock"));
    moreButton(QStringLiteral("unlockScreenButton"), MoreUnlockScreen, {260, 500, 240, 48},
               QStringLiteral(" Unlock screen "));

    // The cloud server and whether its pages show.
    QFrame *cloud = ShellUi::makeFrame(page, QStringLiteral("cloudCard"), {40, 564, 714, 100});
    ShellUi::makeLabel(cloud, QStringLiteral("cloudLabel"), QStringLiteral("Cloud"), {16, 4, 120, 30}, 12, true);
    auto *pages = new QCheckBox(cloud);
    pages->setObjectName(QStringLiteral("cloudPagesCheck"));
    pages->setGeometry(150, 6, 540, 26);
    ShellUi::setSourceText(pages, QStringLiteral("Show the User and Message pages"));
    ShellUi::makeLabel(cloud, QStringLiteral("cloudUrlLabel"), QStringLiteral("Server address:"),
                       {16, 48, 130, 36});
    ShellUi::makeEdit(cloud, QStringLiteral("cloudUrlEdit"), {150, 48, 360, 36});
    // Parented to the page, not the cloud card, so its position is the card's origin plus (528,
    // 44), giving (568, 608). At 170 wide it ends at 738, inside the card's right edge at 754.
    moreButton(QStringLiteral("testConnectionButton"), MoreTestConnection, {40 + 528, 564 + 44, 170, 46},
               QStringLiteral("Test connection"));
}

void MainWindow::buildOverlays()
{
    // The dimmer is a click target over the whole content. Its PopDimmer tag lets the popup
    // dispatcher react to clicks outside a popup. The arrow cursor keeps it from looking like a
    // button.
    m_dimmer = new TagButton(m_content, QStringLiteral("dimmer"), PopDimmer, m_content->rect());
    m_dimmer->setCursor(Qt::ArrowCursor);
    // m_dimmer is stored as a QWidget, so it is cast back to reach TagButton's signal.
    connect(static_cast<TagButton *>(m_dimmer), &TagButton::clicked, this,
            &MainWindow::onPopupClicked);
    m_dimmer->hide();

    // This overlay centres over the whole content, left bar included. The loading overlay below
    // centres over the page area only.
    m_searchOverlay = ShellUi::makeFrame(m_content, QStringLiteral("searchOverlay"),
                          centred(330, 230, m_content->rect()));
    m_searchSpinner = new BusyIndicator(m_searchOverlay);
    m_searchSpinner->setObjectName(QStringLiteral("searchSpinner"));
    m_searchSpinner->setGeometry(140, 40, 50, 50);
    // Two tip lines at y 135 and 180. The first is 13 pt bold, the second 10 pt plain.
    // showSearchOverlay finds them as "searchTip1Label" and "searchTip2Label".
    for (int line = 1; line <= 2; ++line) {
        auto *tip = ShellUi::makeLabel(m_searchOverlay, QStringLiteral("searchTip%1Label").arg(line), {},
                              {10, 90 + 45 * line, 310, 34}, line == 1 ? 13 : 10, line == 1);
        tip->setAlignment(Qt::AlignCenter);
        tip->setStyleSheet(QStringLiteral("color: white;"));
    }
    m_searchOverlay->hide();

    // Centred in pageRect: x = 230 + (794 - 180) / 2 = 537, y = (680 - 200) / 2 = 240.
    m_loadingOverlay = ShellUi::makeFrame(m_content, QStringLiteral("loadingOverlay"), centred(180, 200, pageRect()));
    m_loadingSpinner = new BusyIndicator(m_loadingOverlay);
    m_loadingSpinner->setObjectName(QStringLiteral("loadingSpinner"));
    m_loadingSpinner->setGeometry(65, 50, 50, 50);
    QLabel *loading = ShellUi::makeLabel(m_loadingOverlay, QStringLiteral("loadingLabel"),
                                QStringLiteral("Loading ..."), {0, 120, 180, 40}, 12);
    loading->setAlignment(Qt::AlignCenter);
    loading->setStyleSheet(QStringLiteral("color: white;"));
    m_loadingOverlay->hide();
}

void MainWindow::buildLockScreen()
{
    // The lock screen is parented to the canvas, not m_content, and covers all of it. Being made
    // after m_content, it is stacked above the left bar, the pages, the overlays and the popups.
    m_lockScreen = ShellUi::makeFrame(m_canvas, QStringLiteral("lockScreen"), m_canvas->rect());
    const QRect card = centred(360, 260, m_canvas->rect());
    QLabel *title = ShellUi::makeLabel(m_lockScreen, QStringLiteral("lockTitleLabel"), QStringLiteral("Tavorin"),
                              {card.x(), card.y(), card.width(), 60}, 24, true);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white;"));
    QLabel *prompt = ShellUi::makeLabel(m_lockScreen, QStringLiteral("lockPromptLabel"),
                               QStringLiteral("Lock password"),
                               {card.x() + 30, card.y() + 80, 300, 26});
    prompt->setStyleSheet(QStringLiteral("color: white;"));
    QLineEdit *edit = ShellUi::makeEdit(m_lockScreen, QStringLiteral("lockPasswordEdit"),
                               {card.x() + 30, card.y() + 110, 300, 38}, true);
    // Enter in the password edit carries the unlock button's tag, so it unlocks just as the button
    // does.
    edit->setProperty("enterTag", PopLockUnlock);
    auto *unlock = new TagButton(m_lockScreen, QStringLiteral("unlockButton"), PopLockUnlock,
                                  {card.x() + 30, card.y() + 166, 300, 46}, QStringLiteral("Unlock"));
    connect(unlock, &TagButton::clicked, this, &MainWindow::onPopupClicked);
    m_lockScreen->hide();
}

// The cover is a child of the canvas covering all of it. The lock screen is made on the same
// canvas later and would be stacked above it, which is why buildUi raises the cover again.
void MainWindow::buildStartup()
{
    QFrame *splash = ShellUi::makeFrame(m_canvas, QStringLiteral("startupCover"), m_canvas->rect());
    ShellUi::fillFrame(splash, SkinColor::MidBlue);
    // Plain: the first text drawn costs the font set-up, which would hold
    // back the first frame.
    splash->raise();
}

// findChild searches all descendants, not just direct children. It returns null when no object has
// the name, and several callers here dereference the result at once, so every name they ask for
// must already have been made.
QWidget *MainWindow::namedWidget(const QString &name) const
{
    return findChild<QWidget *>(name);
}
