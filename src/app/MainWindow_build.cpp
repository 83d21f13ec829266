// Building the main window's fixed parts: the left bar, the four pages, the
// overlays, the lock screen and the start-up splash. Colours and pictures
// are put on by the skin step (frmMain_skin.cpp).

#include "MainWindow.h"

#include "BusyIndicator.h"
#include "ClickTags.h"
#include "ImageSwitch.h"
#include "LinkLabel.h"
#include "Platform.h"
#include "ShellUi.h"
#include "Skin.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {
constexpr int PageWidth = MainWindow::ClientWidth - MainWindow::LeftBarWidth;
constexpr int TitleHeight = 60;
constexpr int TabTop = 80;
constexpr int TabHeight = 60;

QRect pageRect()
{
    return {MainWindow::LeftBarWidth, 0, PageWidth, MainWindow::ClientHeight};
}

QRect centred(int w, int h, const QRect &area)
{
    return {area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h};
}

QFrame *makePage(QWidget *parent, const QString &name, const QString &titleName,
                 const QString &title)
{
    QFrame *page = ShellUi::makeFrame(parent, name, pageRect());
    QFrame *bar = ShellUi::makeFrame(page, titleName, {0, 0, PageWidth, TitleHeight});
    QLabel *caption = ShellUi::makeLabel(bar, QStringLiteral("lbl_") + titleName.section(u'_', 1),
                                title, {30, 0, 400, TitleHeight}, 16, true);
    caption->setStyleSheet(QStringLiteral("color: white;"));
    page->hide();
    return page;
}
} // namespace

void MainWindow::buildUi()
{
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("wdgt_Main_Content"));
    m_content->setGeometry(rect());

    buildLeftBar();
    buildDevicePage();
    buildUserPage();
    buildMessagePage();
    buildMorePage();
    buildOverlays();
    buildPopups();
    buildLockScreen();
    // The start-up cover, made first, stays above all until createObjects ends.
    namedWidget(QStringLiteral("rctngl_Startup"))->raise();

    const auto edits = findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits) {
        if (edit->property("enterTag").isValid())
            connect(edit, &QLineEdit::returnPressed, this, [this, edit] { onPopupEnterPressed(edit); });
    }
}

void MainWindow::buildLeftBar()
{
    QFrame *bar = ShellUi::makeFrame(m_content, QStringLiteral("rctngl_MainSetting_Back"),
                           {0, 0, LeftBarWidth, ClientHeight});
    // The title picture is 230 x 120; its top and bottom margins hide
    // above the bar and under the tabs.
    QLabel *title = ShellUi::makePicture(bar, QStringLiteral("img_MainSetting_Title"),
                                {0, -20, LeftBarWidth, 120});
    m_titleLabel = new QLabel(title);
    m_titleLabel->setObjectName(QStringLiteral("lbl_MainSetting_Title_Info"));
    m_titleLabel->setGeometry(92, 40, 126, 44);
    m_titleLabel->setFont(QFont(Platform::UiFontFamily, 15, QFont::Bold));
    m_titleLabel->setStyleSheet(
        QStringLiteral("color: white; background-color: %1;").arg(SkinColor::DarkBlue.name()));
    ShellUi::makePicture(title, QStringLiteral("img_MainSetting_LogState"), {190, 49, 26, 26});
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    buildTab(QStringLiteral("img_Dev"), QStringLiteral("Device"), TabDevice, TabTop);
    buildTab(QStringLiteral("img_Setting"), QStringLiteral("User"), TabUser, TabTop + TabHeight);
    buildTab(QStringLiteral("img_Info"), QStringLiteral("Message"), TabMessage,
             TabTop + 2 * TabHeight);
    buildTab(QStringLiteral("img_Other"), QStringLiteral("More"), TabMore, TabTop + 3 * TabHeight);

    buildLangButton(QStringLiteral("rctngl_MainSetting_CN"), QStringLiteral("CN"), LangCN, 40);
    buildLangButton(QStringLiteral("rctngl_MainSetting_EN"), QStringLiteral("EN"), LangEN, 120);
}

void MainWindow::buildTab(const QString &name, const QString &caption, int tag, int top)
{
    auto *tab = new TagButton(namedWidget(QStringLiteral("rctngl_MainSetting_Back")), name, tag,
                               {0, top, LeftBarWidth, TabHeight});
    auto *icon = ShellUi::makePicture(tab, name + QStringLiteral("_Icon"), {40, 15, 30, 30});
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    QLabel *label = ShellUi::makeLabel(tab, QStringLiteral("lbl_") + name.section(u'_', 1), caption,
                              {90, 0, 130, TabHeight}, 13, true);
    label->setStyleSheet(QStringLiteral("color: white;"));
    connect(tab, &TagButton::clicked, this, &MainWindow::onLeftBarClicked);
}

void MainWindow::buildLangButton(const QString &name, const QString &caption, int tag, int left)
{
    auto *button = new TagButton(namedWidget(QStringLiteral("rctngl_MainSetting_Back")), name, tag,
                                  {left, ClientHeight - 70, 70, 34}, caption);
    button->captionLabel()->setStyleSheet(QStringLiteral("color: white;"));
    connect(button, &TagButton::clicked, this, &MainWindow::onLeftBarClicked);
}

void MainWindow::buildDevicePage()
{
    // The device list and the control panel take this page when they exist.
    QFrame *page = ShellUi::makeFrame(m_content, QStringLiteral("rctngl_Dev_Back"), pageRect());
    m_pages.append(page);
}

void MainWindow::buildUserPage()
{
    QFrame *page = makePage(m_content, QStringLiteral("rctngl_User_Back"),
                            QStringLiteral("rctngl_User_Title"), QStringLiteral("User"));
    m_pages.append(page);

    // Account information, shown behind the login panel once logged in.
    ShellUi::makeLabel(page, QStringLiteral("lbl_User_Account"), {}, {40, 80, 400, 30}, 14, true);
    ShellUi::makeLabel(page, QStringLiteral("lbl_User_LastTime_Caption"), QStringLiteral("last login time:"),
              {40, 115, 160, 26});
    ShellUi::makeLabel(page, QStringLiteral("lbl_User_LastTime"), {}, {200, 115, 240, 26});
    ShellUi::makeLabel(page, QStringLiteral("lbl_User_LastIP_Caption"), QStringLiteral("last login IP:"),
              {40, 145, 160, 26});
    ShellUi::makeLabel(page, QStringLiteral("lbl_User_LastIP"), {}, {200, 145, 240, 26});
    const QList<std::pair<QString, QString>> fields = {
        {QStringLiteral("NickName"), QStringLiteral("NickName:")},
        {QStringLiteral("Email"), QStringLiteral("Email:")},
        {QStringLiteral("UserName"), QStringLiteral("User Name:")},
        {QStringLiteral("Tel"), QStringLiteral("Telephone:")},
        {QStringLiteral("Address"), QStringLiteral("Address:")},
        {QStringLiteral("Remark"), QStringLiteral("Remark:")},
    };
    int top = 190;
    for (const auto &[key, caption] : fields) {
        ShellUi::makeLabel(page, QStringLiteral("lbl_User_") + key, caption, {40, top, 150, 30});
        ShellUi::makeEdit(page, QStringLiteral("edt_User_") + key, {190, top, 260, 30});
        top += 40;
    }
    const QList<std::tuple<QString, int, QString>> buttons = {
        {QStringLiteral("img_User_NewPassword"), UserChangePassword, QStringLiteral("Change password")},
        {QStringLiteral("img_User_NewUserInfo"), UserChangeProfile, QStringLiteral("Change information")},
        {QStringLiteral("img_User_Feedlist"), UserFeedback, QStringLiteral("Feedback")},
        {QStringLiteral("img_User_CloudDev"), UserCloudDevices, QStringLiteral("Manage cloud devices")},
        {QStringLiteral("img_User_Down"), UserSyncToLocal, QStringLiteral("Synchronized to local")},
        {QStringLiteral("img_User_Up"), UserSyncToCloud, QStringLiteral("Synchronized to cloud")},
        {QStringLiteral("img_User_logoff"), UserLogOut, QStringLiteral("Log out")},
    };
    top = 80;
    for (const auto &[name, tag, caption] : buttons) {
        new TagButton(page, name, tag, {490, top, 260, 48}, caption);
        top += 58;
    }
    QFrame *badge = ShellUi::makeFrame(namedWidget(QStringLiteral("img_User_Feedlist")),
                             QStringLiteral("crcl_User_Feedlist_Count"), {220, 12, 24, 24});
    QLabel *count = ShellUi::makeLabel(badge, QStringLiteral("lbl_User_Feedlist_Count"), {},
                              {0, 0, 24, 24}, 9, true);
    count->setAlignment(Qt::AlignCenter);
    count->setStyleSheet(QStringLiteral("color: white;"));
    badge->hide();

    // The login panel covers the page until a login succeeds.
    QFrame *login = ShellUi::makeFrame(page, QStringLiteral("rctngl_User_LoginBack"),
                             {0, TitleHeight, PageWidth, ClientHeight - TitleHeight});
    const QRect card = centred(360, 380, login->rect());
    ShellUi::makePicture(login, QStringLiteral("img_User_LoginBack"), card);
    ShellUi::makeLabel(login, QStringLiteral("lbl_User_Login_Account"), QStringLiteral("Account:"),
              {card.x() + 30, card.y() + 40, 300, 26});
    QLineEdit *account = ShellUi::makeEdit(login, QStringLiteral("edt_User_Login_Account"),
                                  {card.x() + 30, card.y() + 68, 300, 34});
    ShellUi::makeLabel(login, QStringLiteral("lbl_User_Login_Password"), QStringLiteral("Password:"),
              {card.x() + 30, card.y() + 110, 300, 26});
    QLineEdit *password = ShellUi::makeEdit(login, QStringLiteral("edt_User_Login_Password"),
                                   {card.x() + 30, card.y() + 138, 300, 34}, true);
    account->setProperty("enterTag", PopLogin);
    password->setProperty("enterTag", PopLogin);
    auto *remember = new QCheckBox(login);
    remember->setObjectName(QStringLiteral("chk_User_Login_RemPSS"));
    remember->setGeometry(card.x() + 30, card.y() + 184, 150, 26);
    ShellUi::setSourceText(remember, QStringLiteral("Remember password"));
    auto *autoLogin = new QCheckBox(login);
    autoLogin->setObjectName(QStringLiteral("chk_User_Login_AutoLog"));
    autoLogin->setGeometry(card.x() + 190, card.y() + 184, 140, 26);
    ShellUi::setSourceText(autoLogin, QStringLiteral("Auto Login"));
    auto *loginButton = new TagButton(login, QStringLiteral("img_User_Login_Login"), PopLogin,
                                       {card.x() + 30, card.y() + 228, 300, 46},
                                       QStringLiteral("Login"));
    connect(loginButton, &TagButton::clicked, this, &MainWindow::onPopupClicked);
    auto *registerLink = new LinkLabel(login);
    registerLink->setObjectName(QStringLiteral("lbl_User_Login_Register"));
    registerLink->setGeometry(card.x() + 30, card.y() + 290, 300, 26);
    registerLink->setAlignment(Qt::AlignCenter);
    ShellUi::setSourceText(registerLink, QStringLiteral("Register"));
}

void MainWindow::buildMessagePage()
{
    QFrame *page = makePage(m_content, QStringLiteral("rctngl_Msg_Back"),
                            QStringLiteral("rctngl_Msg_Title"), QStringLiteral("Message"));
    m_pages.append(page);
    ShellUi::makePicture(namedWidget(QStringLiteral("rctngl_Msg_Title")), QStringLiteral("img_Msg_Title_Refresh"),
                {PageWidth - 60, 12, 36, 36});
    QFrame *lists = ShellUi::makeFrame(page, QStringLiteral("rctngl_Msg_Newslist"),
                             {(PageWidth - 700) / 2, TitleHeight + 10, 700,
                              ClientHeight - TitleHeight - 20});
    auto *list = new QListWidget(lists);
    list->setObjectName(QStringLiteral("lst_Msg_Newslist"));
    list->setGeometry(lists->rect().adjusted(4, 4, -4, -4));
    list->setFrameShape(QFrame::NoFrame);
    list->setStyleSheet(QStringLiteral("background: transparent;"));
}

void MainWindow::buildMorePage()
{
    QFrame *page = makePage(m_content, QStringLiteral("rctngl_More_Back"),
                            QStringLiteral("rctngl_More_Title"), QStringLiteral("More"));
    m_pages.append(page);
    const auto moreButton = [this, page](const QString &name, int tag, const QRect &r,
                                         const QString &caption) {
        auto *button = new TagButton(page, name, tag, r, caption);
        connect(button, &TagButton::clicked, this, &MainWindow::onMorePageClicked);
    };
    moreButton(QStringLiteral("img_More_AboutUs"), MoreAboutUs, {40, 84, 714, 50},
               QStringLiteral("About us"));

    QFrame *card = ShellUi::makeFrame(page, QStringLiteral("rctngl_More_Feedback"), {40, 150, 714, 250});
    ShellUi::makeLabel(card, QStringLiteral("lbl_More_Feedback"), QStringLiteral("Anonymous feedback"),
              {16, 8, 400, 30}, 12, true);
    auto *memo = new QPlainTextEdit(card);
    memo->setObjectName(QStringLiteral("mmo_More_Msg"));
    memo->setGeometry(16, 40, 682, 130);
    ShellUi::makeLabel(card, QStringLiteral("lbl_More_Contact"), QStringLiteral("Contact"),
              {16, 188, 90, 34});
    QLineEdit *contact = ShellUi::makeEdit(card, QStringLiteral("edt_More_Contact"), {110, 188, 400, 34});
    ShellUi::setSourcePlaceholder(contact, QStringLiteral("(Email , QQ , Telphone ... )"));
    auto *send = new TagButton(card, QStringLiteral("img_Msg_FeedBack"), MoreFeedback,
                                {538, 182, 160, 46}, QStringLiteral("Send"));
    connect(send, &TagButton::clicked, this, &MainWindow::onMorePageClicked);

    QFrame *langRow = ShellUi::makeFrame(page, QStringLiteral("rctngl_More_Lang"), {40, 416, 714, 60});
    ShellUi::makeLabel(langRow, QStringLiteral("lbl_More_Lang"), QStringLiteral("Language 语言"),
              {16, 0, 200, 60}, 12, true);
    // On: Chinese.
    m_languageSwitch = new ImageSwitch(langRow, Skin::pixmap(QStringLiteral("Button_HL")),
                                   Skin::pixmap(QStringLiteral("Button_HL")),
                                   Skin::pixmap(QStringLiteral("Button_N")), 230, 12, 90, 36);
    m_languageSwitch->setObjectName(QStringLiteral("swh_Msg_Lang_State"));
    m_languageSwitch->captionLabel()->setText(QStringLiteral("中文"));
    connect(m_languageSwitch, &ImageSwitch::clicked, this, &MainWindow::onLanguageSwitchClicked);
    ShellUi::makeLabel(langRow, QStringLiteral("lbl_Msg_Lang_State"), QStringLiteral("English"),
              {340, 0, 200, 60}, 12);

    moreButton(QStringLiteral("img_More_Lock"), MoreLock, {40, 500, 200, 48},
               QStringLiteral("Lock"));
    moreButton(QStringLiteral("img_More_Unlock"), MoreUnlockScreen, {260, 500, 240, 48},
               QStringLiteral(" Unlock screen "));
}

void MainWindow::buildOverlays()
{
    m_dimmer = new TagButton(m_content, QStringLiteral("rctngl_Pop_Back"), PopDimmer, rect());
    m_dimmer->setCursor(Qt::ArrowCursor);
    connect(static_cast<TagButton *>(m_dimmer), &TagButton::clicked, this,
            &MainWindow::onPopupClicked);
    m_dimmer->hide();

    m_searchOverlay = ShellUi::makeFrame(m_content, QStringLiteral("img_Searching_back"),
                          centred(330, 230, rect()));
    m_searchSpinner = new BusyIndicator(m_searchOverlay);
    m_searchSpinner->setObjectName(QStringLiteral("andctr_Searching"));
    m_searchSpinner->setGeometry(140, 40, 50, 50);
    for (int line = 1; line <= 2; ++line) {
        auto *tip = ShellUi::makeLabel(m_searchOverlay, QStringLiteral("lbl_Searching_Tips%1").arg(line), {},
                              {10, 90 + 45 * line, 310, 34}, line == 1 ? 13 : 10, line == 1);
        tip->setAlignment(Qt::AlignCenter);
        tip->setStyleSheet(QStringLiteral("color: white;"));
    }
    m_searchOverlay->hide();

    m_loadingOverlay = ShellUi::makeFrame(m_content, QStringLiteral("img_Msging_back"), centred(180, 200, pageRect()));
    m_loadingSpinner = new BusyIndicator(m_loadingOverlay);
    m_loadingSpinner->setObjectName(QStringLiteral("andctr_Msging"));
    m_loadingSpinner->setGeometry(65, 50, 50, 50);
    QLabel *loading = ShellUi::makeLabel(m_loadingOverlay, QStringLiteral("lbl_Msging_Tips"),
                                QStringLiteral("Loading ..."), {0, 120, 180, 40}, 12);
    loading->setAlignment(Qt::AlignCenter);
    loading->setStyleSheet(QStringLiteral("color: white;"));
    m_loadingOverlay->hide();
}

void MainWindow::buildLockScreen()
{
    m_lockScreen = ShellUi::makeFrame(this, QStringLiteral("rctngl_Lock"), rect());
    const QRect card = centred(360, 260, rect());
    QLabel *title = ShellUi::makeLabel(m_lockScreen, QStringLiteral("lbl_Lock_Title"), QStringLiteral("Tavorin"),
                              {card.x(), card.y(), card.width(), 60}, 24, true);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white;"));
    QLabel *prompt = ShellUi::makeLabel(m_lockScreen, QStringLiteral("lbl_Lock_Prompt"),
                               QStringLiteral("Lock password"),
                               {card.x() + 30, card.y() + 80, 300, 26});
    prompt->setStyleSheet(QStringLiteral("color: white;"));
    QLineEdit *edit = ShellUi::makeEdit(m_lockScreen, QStringLiteral("edt_Lock_Unlock"),
                               {card.x() + 30, card.y() + 110, 300, 38}, true);
    edit->setProperty("enterTag", PopLockUnlock);
    auto *unlock = new TagButton(m_lockScreen, QStringLiteral("img_Lock_Unlock"), PopLockUnlock,
                                  {card.x() + 30, card.y() + 166, 300, 46}, QStringLiteral("Unlock"));
    connect(unlock, &TagButton::clicked, this, &MainWindow::onPopupClicked);
    m_lockScreen->hide();
}

void MainWindow::buildStartup()
{
    QFrame *splash = ShellUi::makeFrame(this, QStringLiteral("rctngl_Startup"), rect());
    ShellUi::fillFrame(splash, SkinColor::MidBlue);
    // Plain: the first text drawn costs the font set-up, which would hold
    // back the first frame.
    splash->raise();
}

QWidget *MainWindow::namedWidget(const QString &name) const
{
    return findChild<QWidget *>(name);
}
