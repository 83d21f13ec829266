// The skin step of the main window: the colours of its rectangles, the
// pictures of its controls and the button families that follow the mouse.
// The shared pictures themselves are the skin library's (Skin::load).

#include "MainWindow.h"

#include "ButtonFamily.h"
#include "ClickTags.h"
#include "ImageSwitch.h"
#include "ShellUi.h"
#include "Skin.h"

namespace {
using SkinColor::DarkBlue;
using SkinColor::MidBlue;
using SkinColor::LightBlue;
using SkinColor::Orange;
using SkinColor::Cream;
const QColor DimmerBlack(0, 0, 0, 128);
constexpr int PopupRadius = 10;

QStringList names(std::initializer_list<const char16_t *> list)
{
    QStringList out;
    for (const char16_t *name : list)
        out << QString::fromUtf16(name);
    return out;
}

const QStringList &closeCrosses()
{
    static const QStringList list = names({u"img_Pop_FeedList_Close", u"img_Pop_CloudDev_Close",
                                           u"img_PopTaskAdd_Close", u"img_PopTask_Close",
                                           u"img_Pop_Register_Close", u"img_Pop_Addmini_Close",
                                           u"img_Pop_DevInfo_Close"});
    return list;
}

const QStringList &popupButtons()
{
    static const QStringList list = names({
        u"img_DevCtrl_PopBtn1", u"img_DevCtrl_PopBtn2", u"img_DevCtrl_PopBtn3",
        u"img_DevCtrl_PopBtn4", u"img_DevCtrl_PopBtn5", u"img_DevCtrl_ReStudy",
        u"img_DevCtrl_Remove", u"img_PopTask_Add", u"img_PopTask_Cancel", u"img_PopTaskAdd_OK",
        u"img_PopTaskAdd_Cancel", u"img_PopPassword_OK", u"img_PopPassword_Cancel",
        u"img_Pop_Register_Register", u"img_Pop_Register_Cancel", u"img_Pop_ReName_OK",
        u"img_Pop_ReName_Cancel", u"img_Pop_Addmini_Add", u"img_Pop_Addmini_Cancel",
        u"img_Pop_DevInfo_ACT", u"img_Pop_DevInfo_PSD", u"img_Pop_DevInfo_DevName",
        u"img_Pop_DevInfo_NewImg", u"img_Pop_DevInfo_AddNewImg", u"img_Pop_DevInfo_IO",
        u"img_Pop_DevInfo_RouterAdd", u"img_Pop_DevInfo_RouterSearch", u"img_Pop_CloudDev_Change",
        u"img_Pop_CloudDev_Remove", u"img_Pop_CloudDev_Finish", u"img_Pop_CloudDev_Up",
        u"img_Pop_CloudDev_ImgPath", u"img_Pop_FeedList_Send", u"img_More_Lock"});
    return list;
}

const QStringList &listButtons()
{
    static const QStringList list = names({
        u"img_Msg_FeedBack", u"img_User_NewPassword", u"img_User_NewUserInfo", u"img_More_AboutUs",
        u"img_User_CloudDev", u"img_User_Down", u"img_User_Up", u"img_User_logoff",
        u"img_User_Feedlist", u"img_More_Unlock", u"img_RedStudy_PopBtn1", u"img_RedStudy_PopBtn2",
        u"img_RedStudy_PopBtn3", u"img_RedStudy_PopBtn4"});
    return list;
}

const QStringList &tabs()
{
    static const QStringList list = names({u"img_Dev", u"img_Setting", u"img_Info", u"img_Other"});
    return list;
}

const QStringList &tabIcons()
{
    static const QStringList list = names({u"Home", u"Setting", u"Message", u"More"});
    return list;
}
} // namespace

void MainWindow::applySkin()
{
    const auto fill = [this](const QString &name, const QColor &colour, int radius = 0) {
        ShellUi::fillFrame(findChild<QFrame *>(name), colour, radius);
    };
    for (const QString &title : names({u"rctngl_Msg_Title", u"rctngl_More_Title",
                                       u"rctngl_User_Title", u"rctngl_Pop_CloudDev_Title"}))
        fill(title, DarkBlue);
    fill(QStringLiteral("rctngl_MainSetting_Back"), MidBlue);
    for (const QString &bar : names({u"rctngl_PopTask_Title", u"rctngl_PopTask_Bottom",
                                     u"rctngl_Pop_Register_Title", u"rctngl_Pop_Register_Bottom",
                                     u"rctngl_Pop_Addmini_Title", u"rctngl_Pop_Addmini_Bottom",
                                     u"rctngl_Pop_DevInfo_Title", u"rctngl_PopTaskAdd_Title",
                                     u"rctngl_PopTaskAdd_Bottom", u"rctngl_Pop_FeedList_Title",
                                     u"rctngl_Pop_FeedList_Bottom"}))
        fill(bar, MidBlue);
    fill(QStringLiteral("rctngl_Pop_DevInfo"), MidBlue, PopupRadius);
    for (const QString &page : names({u"rctngl_Msg_Back", u"rctngl_More_Back", u"rctngl_User_Back",
                                      u"rctngl_Dev_Back"}))
        fill(page, LightBlue);
    fill(QStringLiteral("crcl_User_Feedlist_Count"), Orange, 12);
    fill(QStringLiteral("rctngl_Msg_Newslist"), Cream);
    for (const QString &card : names({u"rctngl_More_Feedback", u"rctngl_More_Lang"}))
        fill(card, Qt::white, 8);
    for (const QString &popup : names({u"rctngl_Pop_Task", u"rctngl_Pop_Register",
                                       u"rctngl_Pop_Addmini", u"rctngl_Pop_FeedList"}))
        fill(popup, Qt::white, PopupRadius);
    fill(QStringLiteral("rctngl_Pop_Back"), DimmerBlack);
    fill(QStringLiteral("img_Searching_back"), DimmerBlack, PopupRadius);
    fill(QStringLiteral("img_Msging_back"), DimmerBlack, PopupRadius);
    fill(QStringLiteral("rctngl_Lock"), DarkBlue);
    applyLanguageColors(m_languageSwitch->isOn());

    for (const QString &cross : closeCrosses())
        Skin::showPicture(named<QLabel>(cross), QStringLiteral("Close_N"));
    Skin::showPicture(named<QLabel>(QStringLiteral("img_MainSetting_Title")), QStringLiteral("Log_BG"));
    Skin::showPicture(named<QLabel>(QStringLiteral("img_MainSetting_LogState")), QStringLiteral("Log_OFF"));
    for (const QString &button : popupButtons())
        Skin::showPicture(named<QLabel>(button), QStringLiteral("Button_N"));
    for (const QString &button : listButtons())
        Skin::showPicture(named<QLabel>(button), QStringLiteral("ListButton_N"));
    for (const QString &button : names({u"img_User_Login_Login", u"img_Lock_Unlock"}))
        Skin::showPicture(named<QLabel>(button), QStringLiteral("LoginBtn_N"));
    selectTab(TabDevice);
    Skin::showPicture(named<QLabel>(QStringLiteral("img_User_LoginBack")), QStringLiteral("Account_BG"));
    Skin::fillWithPicture(namedWidget(QStringLiteral("rctngl_User_LoginBack")), QStringLiteral("Login_BG"));
    for (const QString &back : names({u"img_PopTask_Back", u"img_Pop_Register_BG",
                                      u"img_Pop_Addmini_BG", u"img_Pop_DevInfo_Back",
                                      u"img_PopTaskAdd_Back", u"img_Pop_FeedList_Back"}))
        Skin::showPicture(named<QLabel>(back), QStringLiteral("TaskList_BG"));
    for (const QString &popup : names({u"rctngl_Pop_Password", u"rctngl_Pop_TaskAdd",
                                       u"rctngl_Pop_RedStudy", u"rctngl_Pop_CloudDev",
                                       u"rctngl_Pop_ReName", u"Pop_DevCtrl_Light",
                                       u"Pop_DevCtrl_Red"}))
        Skin::fillWithPicture(namedWidget(popup), QStringLiteral("Pop_BG"));
    applyButtonFamilies();
}

void MainWindow::applyButtonFamilies()
{
    const auto whiteCaption = [this](const QString &button) {
        if (QLabel *caption = named<TagButton>(button)->captionLabel())
            caption->setStyleSheet(QStringLiteral("color: white;"));
    };
    for (const QString &button : popupButtons()) {
        whiteCaption(button);
        // The mode button shows the touch mode instead.
        if (button != u"img_DevCtrl_PopBtn3")
            setMouseFaces(named<QLabel>(button), ButtonFamily::popup());
    }
    for (const QString &button : listButtons())
        setMouseFaces(named<QLabel>(button), ButtonFamily::list());
    for (const QString &cross : closeCrosses())
        setMouseFaces(named<QLabel>(cross), ButtonFamily::close());
    for (const QString &button : names({u"img_User_Login_Login", u"img_Lock_Unlock"})) {
        whiteCaption(button);
        setMouseFaces(named<QLabel>(button), ButtonFamily::login());
    }
    setMouseFaces(named<QLabel>(QStringLiteral("img_Msg_Title_Refresh")), ButtonFamily::refresh());
}

void MainWindow::selectTab(int tag)
{
    for (int i = 0; i < tabs().size(); ++i) {
        const bool selected = i + 1 == tag;
        const QString suffix = selected ? QStringLiteral("_S") : QStringLiteral("_N");
        auto *tab = named<QLabel>(tabs().at(i));
        Skin::showPicture(tab, QStringLiteral("MainSettingBG") + suffix);
        Skin::showPicture(named<QLabel>(tabs().at(i) + QStringLiteral("_Icon")), tabIcons().at(i) + suffix);
        tab->setProperty("selected", selected);
        if (selected)
            tab->raise();
    }
}

void MainWindow::applyLanguageColors(bool chinese)
{
    ShellUi::fillFrame(named<QFrame>(QStringLiteral("rctngl_MainSetting_CN")), chinese ? DarkBlue : MidBlue);
    ShellUi::fillFrame(named<QFrame>(QStringLiteral("rctngl_MainSetting_EN")), chinese ? MidBlue : DarkBlue);
}
