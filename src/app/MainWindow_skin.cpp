// The skin step of the main window: the colours of its rectangles, the
// pictures of its controls and the button families that follow the mouse.
// The shared pictures themselves are the skin library's (Skin::load).

#include "MainWindow.h"
#include "TagButton.h"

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
// Black at alpha 128 of 255, so half transparent; used for the dimmer and both overlays.
const QColor DimmerBlack(0, 0, 0, 128);
// Corner radius in pixels; any radius above zero makes fillFrame use a style sheet instead of the
// palette.
constexpr int PopupRadius = 10;

// Turns UTF-16 literals into a QStringList.
QStringList names(std::initializer_list<const char16_t *> list)
{
    QStringList out;
    for (const char16_t *name : list)
        out << QString::fromUtf16(name);
    return out;
}

// Built once on the first call as a function-local static. The same list drives both the Close_N
// picture and the close mouse faces, so a cross added here gets both.
const QStringList &closeCrosses()
{
    static const QStringList list = names({u"feedbackCloseCross", u"cloudDevicesCloseCross",
                                           u"newTaskCloseCross", u"tasksCloseCross",
                                           u"registerCloseCross", u"addDeviceCloseCross",
                                           u"deviceSettingsCloseCross"});
    return list;
}

// Every name here gets the Button_N picture and a white caption; all but touchModeButton also get
// the popup mouse faces.
const QStringList &popupButtons()
{
    static const QStringList list = names({
        u"allOnButton", u"allOffButton", u"touchModeButton",
        u"startModeButton", u"addInfraredButton", u"relearnButton",
        u"removeInfraredButton", u"tasksAddButton", u"tasksCloseButton", u"newTaskOkButton",
        u"newTaskCancelButton", u"passwordOkButton", u"passwordCancelButton",
        u"registerOkButton", u"registerCancelButton", u"renameOkButton",
        u"renameCancelButton", u"addDeviceOkButton", u"addDeviceCancelButton",
        u"activateButton", u"devicePasswordChangeButton", u"deviceNameChangeButton",
        u"devicePictureNewButton", u"devicePictureChangeButton", u"ioSplitChangeButton",
        u"routerJoinButton", u"ssidSearchButton", u"cloudDeviceChangeButton",
        u"cloudDeviceRemoveButton", u"cloudDevicesFinishButton", u"cloudDeviceUploadButton",
        u"cloudDeviceNewPictureButton", u"feedbackSendButton", u"lockScreenButton"});
    return list;
}

// These buttons get the ListButton_N picture and the list mouse faces; their captions are not
// recoloured.
const QStringList &listButtons()
{
    static const QStringList list = names({
        u"anonymousFeedbackSendButton", u"changePasswordButton", u"changeProfileButton", u"aboutButton",
        u"cloudDevicesButton", u"syncToLocalButton", u"syncToCloudButton", u"logOutButton",
        u"feedbackButton", u"unlockScreenButton", u"testConnectionButton", u"learnOnceButton", u"learnTwiceButton",
        u"learnThriceButton", u"learnCancelButton"});
    return list;
}

const QStringList &tabs()
{
    static const QStringList list = names({u"deviceTab", u"userTab", u"messageTab", u"moreTab"});
    return list;
}

// Index-aligned with tabs(): the icon for tabs()[i] is the label named tabs()[i] + "Icon", showing
// tabIcons()[i] with an _S or _N suffix.
const QStringList &tabIcons()
{
    static const QStringList list = names({u"Home", u"Setting", u"Message", u"More"});
    return list;
}
} // namespace

// Colours the frames first, then sets the pictures, then attaches the mouse-following button
// faces. It also resets the tab bar to the device tab through selectTab.
void MainWindow::applySkin()
{
    // Looks each frame up with findChild by name. The default radius of 0 gives a square palette
    // fill; a positive radius gives a rounded style-sheet fill.
    const auto fill = [this](const QString &name, const QColor &colour, int radius = 0) {
        ShellUi::fillFrame(findChild<QFrame *>(name), colour, radius);
    };
    for (const QString &title : names({u"messageTitleBar", u"moreTitleBar",
                                       u"userTitleBar", u"cloudDevicesTitleBar"}))
        fill(title, DarkBlue);
    fill(QStringLiteral("leftBar"), MidBlue);
    for (const QString &bar : names({u"tasksTitleBar", u"tasksButtonBar",
                                     u"registerTitleBar", u"registerButtonBar",
                                     u"addDeviceTitleBar", u"addDeviceButtonBar",
                                     u"deviceSettingsTitleBar", u"newTaskTitleBar",
                                     u"newTaskButtonBar", u"feedbackTitleBar",
                                     u"feedbackButtonBar"}))
        fill(bar, MidBlue);
    fill(QStringLiteral("deviceSettingsPopup"), MidBlue, PopupRadius);
    for (const QString &page : names({u"messagePage", u"morePage", u"userPage",
                                      u"devicePage"}))
        fill(page, LightBlue);
    fill(QStringLiteral("feedbackBadge"), Orange, 12);
    fill(QStringLiteral("messageListFrame"), Cream);
    for (const QString &card : names({u"anonymousFeedbackCard", u"languageCard"}))
        fill(card, Qt::white, 8);
    for (const QString &popup : names({u"tasksPopup", u"registerPopup",
                                       u"addDevicePopup", u"feedbackPopup"}))
        fill(popup, Qt::white, PopupRadius);
    // The dimmer is a square fill covering the whole window, while the search and loading overlays
    // are rounded like popups, all in the same half-transparent black.
    fill(QStringLiteral("dimmer"), DimmerBlack);
    fill(QStringLiteral("searchOverlay"), DimmerBlack, PopupRadius);
    fill(QStringLiteral("loadingOverlay"), DimmerBlack, PopupRadius);
    fill(QStringLiteral("lockScreen"), DarkBlue);
    // The language buttons are coloured from the switch's current state, so re-skinning keeps the
    // active language marked.
    applyLanguageColors(m_languageSwitch->isOn());

    for (const QString &cross : closeCrosses())
        Skin::showPicture(named<QLabel>(cross), QStringLiteral("Close_N"));
    // Painted as a fill, the title picture keeps its colours while the window
    // is disabled, as the title's own dark box does.
    Skin::fillWithPicture(namedWidget(QStringLiteral("leftBarTitlePicture")), QStringLiteral("Log_BG"));
    Skin::showPicture(named<QLabel>(QStringLiteral("loginStatePicture")), QStringLiteral("Log_OFF"));
    for (const QString &button : popupButtons())
        Skin::showPicture(named<QLabel>(button), QStringLiteral("Button_N"));
    for (const QString &button : listButtons())
        Skin::showPicture(named<QLabel>(button), QStringLiteral("ListButton_N"));
    for (const QString &button : names({u"loginButton", u"unlockButton"}))
        Skin::showPicture(named<QLabel>(button), QStringLiteral("LoginBtn_N"));
    // Gives all four tabs and their icons their pictures, with the device tab shown as selected.
    selectTab(TabDevice);
    Skin::showPicture(named<QLabel>(QStringLiteral("loginCard")), QStringLiteral("Account_BG"));
    Skin::fillWithPicture(namedWidget(QStringLiteral("loginPanel")), QStringLiteral("Login_BG"));
    for (const QString &back : names({u"tasksBody", u"registerBody",
                                      u"addDeviceBody", u"deviceSettingsBody",
                                      u"newTaskBody", u"feedbackBody"}))
        Skin::showPicture(named<QLabel>(back), QStringLiteral("TaskList_BG"));
    // These popups and the two menus take Pop_BG as a painted fill rather than as a label picture.
    for (const QString &popup : names({u"passwordPopup", u"newTaskPopup",
                                       u"infraredLearnPopup", u"cloudDevicesPopup",
                                       u"renamePopup", u"panelMenu",
                                       u"infraredMenu"}))
        Skin::fillWithPicture(namedWidget(popup), QStringLiteral("Pop_BG"));
    applyButtonFamilies();
}

void MainWindow::applyButtonFamilies()
{
    const auto whiteCaption = [this](const QString &button) {
        // A button without a caption label is skipped, so only existing captions turn white.
        if (QLabel *caption = named<TagButton>(button)->captionLabel())
            caption->setStyleSheet(QStringLiteral("color: white;"));
    };
    for (const QString &button : popupButtons()) {
        whiteCaption(button);
        // The mode button shows the touch mode instead.
        if (button != u"touchModeButton")
            setMouseFaces(named<QLabel>(button), ButtonFamily::popup());
    }
    for (const QString &button : listButtons())
        setMouseFaces(named<QLabel>(button), ButtonFamily::list());
    for (const QString &cross : closeCrosses())
        setMouseFaces(named<QLabel>(cross), ButtonFamily::close());
    // The login and unlock buttons get the same white caption and share the login mouse faces.
    for (const QString &button : names({u"loginButton", u"unlockButton"})) {
        whiteCaption(button);
        setMouseFaces(named<QLabel>(button), ButtonFamily::login());
    }
    setMouseFaces(named<QLabel>(QStringLiteral("messageRefreshButton")), ButtonFamily::refresh());
}

// tag is one-based against tabs(): tag 1 selects deviceTab. For example, tag 3 gives messageTab
// MainSettingBG_S and Message_S, and the other three tabs get their _N pictures. A tag outside 1
// to 4 leaves every tab unselected.
void MainWindow::selectTab(int tag)
{
    for (int i = 0; i < tabs().size(); ++i) {
        const bool selected = i + 1 == tag;
        const QString suffix = selected ? QStringLiteral("_S") : QStringLiteral("_N");
        auto *tab = named<QLabel>(tabs().at(i));
        Skin::showPicture(tab, QStringLiteral("MainSettingBG") + suffix);
        Skin::showPicture(named<QLabel>(tabs().at(i) + QStringLiteral("Icon")), tabIcons().at(i) + suffix);
        // The "selected" property is set on every tab each time, so it is true for exactly one tab
        // at most. The selected tab is raised above its neighbours.
        tab->setProperty("selected", selected);
        if (selected)
            tab->raise();
    }
}

// The two buttons always take opposite colours: with chinese true, chineseButton is DarkBlue and
// englishButton MidBlue, and the other way round when false.
void MainWindow::applyLanguageColors(bool chinese)
{
    ShellUi::fillFrame(named<QFrame>(QStringLiteral("chineseButton")), chinese ? DarkBlue : MidBlue);
    ShellUi::fillFrame(named<QFrame>(QStringLiteral("englishButton")), chinese ? MidBlue : DarkBlue);
}
