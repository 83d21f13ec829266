// Building the in-window popups 1 to 11 and the two panel menus. Every
// button carries its tag and reports to the one popup dispatcher.

#include "MainWindow.h"
#include "ShowHideWatcher.h"
#include "TagButton.h"

#include "ClickTags.h"
#include "ShellUi.h"
#include "Skin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>


namespace {
// Height of every title bar. Each body starts at this y, and layoutDeviceSettings sizes the device
// settings body to the popup height minus this value.
constexpr int PopTitleHeight = 50;
// Size of the buttons in the button bars. In a 60 pixel bar at y 11, a 38 pixel button leaves 11
// pixels above and below.
constexpr int ButtonWidth = 110;
constexpr int ButtonHeight = 38;
// The device settings popup and the band its activation row takes.
constexpr int DevInfoHeight = 570;
// The activation row's y inside the device settings body. When the activation button is hidden,
// every row listed in m_ioSplitRows and m_routerRows moves up by ActivationBand, and the popup
// shrinks by the same amount (570 to 524).
constexpr int ActivationTop = 180;
constexpr int ActivationBand = 46;

// Centres a hidden frame of w by h on the content widget's size at the time of the call. For
// example, content 1000 wide and w 600 gives x (1000 − 600) / 2 = 200. A later resize of the
// content does not move it.
QFrame *popupFrame(QWidget *content, const QString &name, int w, int h)
{
    QFrame *popup = ShellUi::makeFrame(content, name,
                             {(content->width() - w) / 2, (content->height() - h) / 2, w, h});
    popup->hide();
    return popup;
}

// A light blue rounded frame around a picture.
QString pictureFrame(int radius)
{
    return QStringLiteral("border: 2px solid %1; border-radius: %2px;")
        .arg(SkinColor::LightBlue.name())
        .arg(radius);
}

// A title bar rectangle (named, coloured by the skin) or, with an empty
// name, a plain caption on the popup's own fill.
QLabel *popupTitle(QFrame *popup, const QString &barName, const QString &title)
{
    // With no bar name, the caption is parented straight to the popup.
    QWidget *bar = popup;
    if (!barName.isEmpty())
        bar = ShellUi::makeFrame(popup, barName, {0, 0, popup->width(), PopTitleHeight});
    // The caption is named after the popup, so each popup has its own. It stops 60 pixels short of
    // the right edge, which keeps it clear of the close cross. At width 600 the caption spans 20
    // to 540, and the cross sits at 560.
    QLabel *caption = ShellUi::makeLabel(bar, popup->objectName() + QStringLiteral("Caption"), title,
                                {20, 0, popup->width() - 80, PopTitleHeight}, 14, true);
    // White on a title bar, dark blue on the popup's white fill.
    const QString colour = barName.isEmpty() ? SkinColor::DarkBlue.name() : QStringLiteral("white");
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return caption;
}

// Right-aligned so that the caption ends just before its field. The default width of 130 leaves a
// 10 pixel gap before the edits at x 140.
QLabel *fieldLabel(QWidget *parent, const QString &name, const QString &caption, int x, int y,
                   int w = 130)
{
    QLabel *label = ShellUi::makeLabel(parent, name, caption, {x, y, w, 30});
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Fixed 70 by 30 box accepting 0 to maximum inclusive.
QSpinBox *spinBox(QWidget *parent, const QString &name, int x, int y, int maximum)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setGeometry(x, y, 70, 30);
    spin->setRange(0, maximum);
    return spin;
}

// The SSID: typed, or picked from the access points a device reports.
QComboBox *ssidBox(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    // Editable, so a name can be typed as well as chosen from the list.
    box->setEditable(true);
    return box;
}
} // namespace

// The connection loops below must run after every build call. findChildren only finds buttons that
// already exist, so a TagButton added after this point reaches no dispatcher. Each build call
// appends its frame to m_popups, but buildPanelMenus does not, which is why the two menus are
// looked up by name.
void MainWindow::buildPopups()
{
    buildTasksPopup();
    buildNewTaskPopup();
    buildPasswordPopup();
    buildRegisterPopup();
    buildDeviceSettingsPopup();
    buildCloudDevicesPopup();
    buildRenamePopup();
    buildFeedbackPopup();
    buildInfraredLearnPopup();
    buildAddDevicePopup();
    buildPanelMenus();

    // Every tagged control inside a popup or menu reports to the dispatcher.
    for (QWidget *popup : std::as_const(m_popups)) {
        // findChildren searches recursively, so buttons inside title bars, bodies and button bars
        // are found as well.
        const auto buttons = popup->findChildren<TagButton *>();
        for (TagButton *button : buttons)
            connect(button, &TagButton::clicked, this, &MainWindow::onPopupClicked);
    }
    // The menus are not in m_popups, so they are wired separately by object name.
    for (const QString &menu : {QStringLiteral("panelMenu"), QStringLiteral("infraredMenu")}) {
        const auto buttons = namedWidget(menu)->findChildren<TagButton *>();
        for (TagButton *button : buttons)
            connect(button, &TagButton::clicked, this, &MainWindow::onPopupClicked);
    }
}

// Rows are placed from their stored layoutTop, not their current y, so repeated calls never add up
// the shift. With content 800 high and the button hidden, the band is 46, the popup is 524 high at
// y (800 − 524) / 2 = 138, and the body is 474 high. With the button shown, the popup is 570 high
// at y 115, and the body is 520 high.
void MainWindow::layoutDeviceSettings()
{
    const int band = namedWidget(QStringLiteral("activateButton"))->isHidden() ? ActivationBand : 0;
    for (QWidget *row : m_ioSplitRows + m_routerRows)
        row->move(row->x(), row->property("layoutTop").toInt() - band);
    QWidget *popup = namedWidget(QStringLiteral("deviceSettingsPopup"));
    popup->setGeometry(popup->x(), (m_content->height() - (DevInfoHeight - band)) / 2,
                       popup->width(), DevInfoHeight - band);
    QWidget *body = namedWidget(QStringLiteral("deviceSettingsBody"));
    body->resize(body->width(), popup->height() - PopTitleHeight);
}

// Maps a popup number to its object name. A number not in the table gives nullptr. The table is
// built once, on the first call.
QWidget *MainWindow::popup(int n) const
{
    static const QHash<int, QString> names = {
        {PopupTasks, QStringLiteral("tasksPopup")},
        {PopupNewTask, QStringLiteral("newTaskPopup")},
        {PopupPassword, QStringLiteral("passwordPopup")},
        {PopupRegister, QStringLiteral("registerPopup")},
        {PopupDeviceSettings, QStringLiteral("deviceSettingsPopup")},
        {PopupCloudDevices, QStringLiteral("cloudDevicesPopup")},
        {PopupRename, QStringLiteral("renamePopup")},
        {PopupFeedback, QStringLiteral("feedbackPopup")},
        {PopupInfraredLearn, QStringLiteral("infraredLearnPopup")},
        {PopupAddDevice, QStringLiteral("addDevicePopup")},
    };
    const auto it = names.find(n);
    return it == names.end() ? nullptr : namedWidget(*it);
}

// 600 by 480: title bar 0–50, body 50–420 (370 high), button bar 420–480. The two buttons, at
// 170–280 and 320–430, sit symmetrically about the centre x of 300.
void MainWindow::buildTasksPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("tasksPopup"), 600, 480);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("tasksTitleBar"), QStringLiteral("Task list"));
    // popupTitle returns the caption, not the bar, so the bar is fetched by name. A 24 pixel cross
    // at y 13 is centred in the 50 pixel bar, since 13 + 24 + 13 = 50.
    new TagButton(namedWidget(QStringLiteral("tasksTitleBar")), QStringLiteral("tasksCloseCross"),
                   PopTasksClose, {560, 13, 24, 24});
    // The task list is placed inside this background.
    ShellUi::makePicture(popup, QStringLiteral("tasksBody"), {0, PopTitleHeight, 600, 370});
    QFrame *bottom = ShellUi::makeFrame(popup, QStringLiteral("tasksButtonBar"), {0, 420, 600, 60});
    // Add opens the new-task popup through the dispatcher.
    new TagButton(bottom, QStringLiteral("tasksAddButton"), PopNewTaskOpen,
                   {170, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Add"));
    new TagButton(bottom, QStringLiteral("tasksCloseButton"), PopTasksClose,
                   {320, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Close"));
}

// 420 by 360: title bar 0–50, body 50–300, button bar 300–360.
void MainWindow::buildNewTaskPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("newTaskPopup"), 420, 360);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("newTaskTitleBar"), QStringLiteral("Task Add"));
    // The cross shares its tag with the Cancel button, so both reach the same dispatcher case.
    new TagButton(namedWidget(QStringLiteral("newTaskTitleBar")),
                   QStringLiteral("newTaskCloseCross"), PopNewTaskCancel, {380, 13, 24, 24});
    // The task list fills this body with its task-add form.
    ShellUi::makePicture(popup, QStringLiteral("newTaskBody"), {0, PopTitleHeight, 420, 250});

    QFrame *bottom = ShellUi::makeFrame(popup, QStringLiteral("newTaskButtonBar"), {0, 300, 420, 60});
    new TagButton(bottom, QStringLiteral("newTaskOkButton"), PopNewTaskOk,
                   {80, 11, ButtonWidth, ButtonHeight}, QStringLiteral("OK"));
    new TagButton(bottom, QStringLiteral("newTaskCancelButton"), PopNewTaskCancel,
                   {230, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Cancel"));
}

// An empty bar name puts a dark blue caption on the popup's own fill instead of a title bar.
void MainWindow::buildPasswordPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("passwordPopup"), 400, 290);
    m_popups.append(popup);
    popupTitle(popup, {}, QStringLiteral("Change password"));
    const QList<std::tuple<QString, QString, QString>> rows = {
        {QStringLiteral("accountOldPasswordLabel"), QStringLiteral("accountOldPasswordEdit"), QStringLiteral("Old:")},
        {QStringLiteral("accountNewPasswordLabel"), QStringLiteral("accountNewPasswordEdit"), QStringLiteral("New:")},
        {QStringLiteral("accountRetypePasswordLabel"), QStringLiteral("accountRetypePasswordEdit"), QStringLiteral("Retype:")},
    };
    // The rows land at y 65, 110 and 155, above the buttons at 220.
    int top = 65;
    for (const auto &[labelName, editName, caption] : rows) {
        fieldLabel(popup, labelName, caption, 0, top, 120);
        ShellUi::makeEdit(popup, editName, {130, top, 230, 30}, true);
        top += 45;
    }
    new TagButton(popup, QStringLiteral("passwordOkButton"), PopPasswordOk,
                   {70, 220, ButtonWidth, ButtonHeight}, QStringLiteral("OK"));
    new TagButton(popup, QStringLiteral("passwordCancelButton"), PopPasswordCancel,
                   {220, 220, ButtonWidth, ButtonHeight}, QStringLiteral("Cancel"));
}

void MainWindow::buildRegisterPopup()
{
    // 480 by 560: the body runs from 50 to 500 and the button bar from 500 to 560. Nine rows at 15
    // + 47·i put the last at 391, ending at 421 inside the 450 pixel body.
    QFrame *popup = popupFrame(m_content, QStringLiteral("registerPopup"), 480, 560);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("registerTitleBar"), QStringLiteral("Register"));
    new TagButton(namedWidget(QStringLiteral("registerTitleBar")),
                   QStringLiteral("registerCloseCross"), PopRegisterCancel, {440, 13, 24, 24});
    QLabel *body = ShellUi::makePicture(popup, QStringLiteral("registerBody"),
                               {0, PopTitleHeight, 480, 450});
    // Each row: label, edit, caption and, for a field that must be filled,
    // the name of its "(Required)" note.
    const QList<std::tuple<QString, QString, QString, QString>> rows = {
        {QStringLiteral("registerAccountLabel"), QStringLiteral("registerAccountEdit"),
         QStringLiteral("Account:"), QStringLiteral("registerAccountRequiredLabel")},
        {QStringLiteral("registerPasswordLabel"), QStringLiteral("registerPasswordEdit"),
         QStringLiteral("Password:"), QStringLiteral("registerPasswordRequiredLabel")},
        {QStringLiteral("registerRetypeLabel"), QStringLiteral("registerRetypeEdit"),
         QStringLiteral("Retype:"), QStringLiteral("registerRetypeRequiredLabel")},
        {QStringLiteral("registerNicknameLabel"), QStringLiteral("registerNicknameEdit"),
         QStringLiteral("NickName:"), {}},
        {QStringLiteral("registerEmailLabel"), QStringLiteral("registerEmailEdit"),
         QStringLiteral("Email:"), {}},
        {QStringLiteral("registerNameLabel"), QStringLiteral("registerNameEdit"),
         QStringLiteral("User Name:"), {}},
        {QStringLiteral("registerPhoneLabel"), QStringLiteral("registerPhoneEdit"),
         QStringLiteral("Telephone:"), {}},
        {QStringLiteral("registerAddressLabel"), QStringLiteral("registerAddressEdit"),
         QStringLiteral("Address:"), {}},
        {QStringLiteral("registerRemarkLabel"), QStringLiteral("registerRemarkEdit"),
         QStringLiteral("Remark:"), {}},
    };
    int top = 15;
    for (const auto &[labelName, editName, caption, requiredName] : rows) {
        fieldLabel(body, labelName, caption, 0, top, 120);
        // The last flag is set only for the password and retype edits.
        ShellUi::makeEdit(body, editName, {130, top, 220, 30},
                 editName == u"registerPasswordEdit" || editName == u"registerRetypeEdit");
        // The last six rows have an empty note name and get no "(Required)" label. Notes start at
        // x 358, just past the edit that ends at 350.
        if (!requiredName.isEmpty())
            ShellUi::makeLabel(body, requiredName, QStringLiteral("(Required)"), {358, top, 110, 30}, 9);
        top += 47;
    }
    QFrame *bottom = ShellUi::makeFrame(popup, QStringLiteral("registerButtonBar"), {0, 500, 480, 60});
    new TagButton(bottom, QStringLiteral("registerOkButton"), PopRegisterOk,
                   {100, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Register"));
    new TagButton(bottom, QStringLiteral("registerCancelButton"), PopRegisterCancel,
                   {270, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Cancel"));
}

// The left column has labels at 0–130, edits at 140–330 and buttons at 342–438. The picture column
// starts at x 470.
void MainWindow::buildDeviceSettingsPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("deviceSettingsPopup"), 700, DevInfoHeight);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("deviceSettingsTitleBar"), QStringLiteral("Device setting"));
    new TagButton(namedWidget(QStringLiteral("deviceSettingsTitleBar")),
                   QStringLiteral("deviceSettingsCloseCross"), PopDeviceSettingsClose, {660, 13, 24, 24});
    QLabel *body = ShellUi::makePicture(popup, QStringLiteral("deviceSettingsBody"),
                               {0, PopTitleHeight, 700, 520});
    // Every device settings button is 96 by 34 and parented to the body.
    const auto button = [body](const QString &name, int tag, int x, int y, const QString &caption) {
        return new TagButton(body, name, tag, {x, y, 96, 34}, caption);
    };

    fieldLabel(body, QStringLiteral("deviceNameLabel"), QStringLiteral("Device name:"), 0, 16);
    // Carries the same tag as its Change button.
    ShellUi::makeEdit(body, QStringLiteral("deviceNameEdit"), {140, 16, 190, 30})
        ->setProperty("enterTag", PopDeviceName);
    button(QStringLiteral("deviceNameChangeButton"), PopDeviceName, 342, 14, QStringLiteral("Change"));

    // The rows fall at 62, 100 and 138. The Change button at 136 lines up with the Retype row,
    // since a 34 pixel button at y − 2 centres on a 30 pixel row.
    const QList<std::tuple<QString, QString, QString>> passwords = {
        {QStringLiteral("deviceOldPasswordLabel"), QStringLiteral("deviceOldPasswordEdit"), QStringLiteral("Old:")},
        {QStringLiteral("deviceNewPasswordLabel"), QStringLiteral("deviceNewPasswordEdit"), QStringLiteral("New:")},
        {QStringLiteral("deviceRetypePasswordLabel"), QStringLiteral("deviceRetypePasswordEdit"), QStringLiteral("Retype:")},
    };
    int top = 62;
    for (const auto &[labelName, editName, caption] : passwords) {
        fieldLabel(body, labelName, caption, 0, top);
        ShellUi::makeEdit(body, editName, {140, top, 190, 30}, true);
        top += 38;
    }
    button(QStringLiteral("devicePasswordChangeButton"), PopDevicePassword, 342, 136, QStringLiteral("Change"));

    fieldLabel(body, QStringLiteral("activationLabel"), QStringLiteral("Activation:"), 0, ActivationTop);
    ShellUi::makeLabel(body, QStringLiteral("activationHintLabel"), QStringLiteral("Can remote control device"),
              {140, ActivationTop, 200, 30});
    // Kept so that the watcher below can observe this button.
    QWidget *activation = button(QStringLiteral("activateButton"), PopDeviceActivation, 342,
                                 ActivationTop - 2, QStringLiteral("Activation"));

    // These widgets lie below the activation row and are the ones layoutDeviceSettings moves. The
    // spin maxima are 24 outputs, 24 inputs, 2 PWM and 255 REG.
    m_ioSplitRows = {
        fieldLabel(body, QStringLiteral("ioSplitLabel"), QStringLiteral("IO setting:"), 0, 226),
        fieldLabel(body, QStringLiteral("outputCountLabel"), QStringLiteral("Output:"), 0, 264),
        spinBox(body, QStringLiteral("outputCountSpin"), 140, 264, 24),
        fieldLabel(body, QStringLiteral("inputCountLabel"), QStringLiteral("Input:"), 200, 264, 80),
        spinBox(body, QStringLiteral("inputCountSpin"), 290, 264, 24),
        fieldLabel(body, QStringLiteral("pwmCountLabel"), QStringLiteral("PWM:"), 0, 302),
        spinBox(body, QStringLiteral("pwmCountSpin"), 140, 302, 2),
        fieldLabel(body, QStringLiteral("registerCountLabel"), QStringLiteral("REG:"), 200, 302, 80),
        spinBox(body, QStringLiteral("registerCountSpin"), 290, 302, 255),
    };
    auto *autoSave = new QCheckBox(body);
    autoSave->setObjectName(QStringLiteral("ioSplitAutoSaveCheck"));
    autoSave->setGeometry(140, 340, 150, 30);
    // Starts checked.
    autoSave->setChecked(true);
    ShellUi::setSourceText(autoSave, QStringLiteral("Auto save"));
    m_ioSplitRows << autoSave
                << button(QStringLiteral("ioSplitChangeButton"), PopDeviceIOSplit, 342, 338,
                          QStringLiteral("Change"));

    // The router rows run from 386 to 462. The Search and Add buttons again sit 2 pixels above
    // their row.
    m_routerRows = {
        fieldLabel(body, QStringLiteral("routerLabel"), QStringLiteral("Add to router:"),
                   0, 386),
        fieldLabel(body, QStringLiteral("ssidLabel"),
                   QStringLiteral("SSID Name:"), 0, 424),
        ssidBox(body, QStringLiteral("ssidCombo"), {140, 424, 190, 30}),
        button(QStringLiteral("ssidSearchButton"), PopRouterSearch, 342, 422,
               QStringLiteral("Search")),
        fieldLabel(body, QStringLiteral("ssidPasswordLabel"),
                   QStringLiteral("SSID Password:"), 0, 462),
        ShellUi::makeEdit(body, QStringLiteral("ssidPasswordEdit"), {140, 462, 190, 30}),
        button(QStringLiteral("routerJoinButton"), PopRouterJoin, 342, 460,
               QStringLiteral("Add")),
    };
    // Set by name because the edit's pointer went straight into the list above.
    namedWidget(QStringLiteral("ssidPasswordEdit"))->setProperty("enterTag", PopRouterJoin);
    // The rows below the activation row move up into its band while it is hidden.
    for (QWidget *row : m_ioSplitRows + m_routerRows)
        row->setProperty("layoutTop", row->y());
    // layoutTop has to be recorded on every row before this watcher is created, because
    // layoutDeviceSettings subtracts the band from the stored value. For example, routerJoinButton
    // stored at 460 moves to 414 while the band applies.
    new ShowHideWatcher(activation, [this] { layoutDeviceSettings(); });

    // The right column holds the device picture and its two buttons.
    ShellUi::makeLabel(body, QStringLiteral("devicePictureLabel"), QStringLiteral("Image:"),
              {470, 16, 200, 30});
    QLabel *picture = ShellUi::makePicture(body, QStringLiteral("deviceSettingsPicture"),
                                  {470, 50, 200, 200});
    picture->setStyleSheet(pictureFrame(6));
    button(QStringLiteral("devicePictureNewButton"), PopDeviceNewPicture, 470, 262,
           QStringLiteral("New Image"));
    button(QStringLiteral("devicePictureChangeButton"), PopDevicePictureChange, 574, 262,
           QStringLiteral("Change"));
}

// 720 by 480: device list on the left, details in the middle, and a column of action buttons at x
// 590.
void MainWindow::buildCloudDevicesPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("cloudDevicesPopup"), 720, 480);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("cloudDevicesTitleBar"), QStringLiteral("Cloud devices"));
    new TagButton(namedWidget(QStringLiteral("cloudDevicesTitleBar")),
                   QStringLiteral("cloudDevicesCloseCross"), PopCloudDevicesFinish, {680, 13, 24, 24});
    auto *list = new QListWidget(popup);
    list->setObjectName(QStringLiteral("cloudDeviceList"));
    list->setProperty("tag", 1);
    list->setGeometry(10, 60, 240, 410);

    fieldLabel(popup, QStringLiteral("cloudDeviceMacCaption"), QStringLiteral("Device MAC:"),
               250, 66, 110);
    // The MAC and create-time labels start empty.
    ShellUi::makeLabel(popup, QStringLiteral("cloudDeviceMacLabel"), {}, {370, 66, 190, 30});
    fieldLabel(popup, QStringLiteral("cloudDeviceNameLabel"), QStringLiteral("Device name:"), 250,
               106, 110);
    ShellUi::makeEdit(popup, QStringLiteral("cloudDeviceNameEdit"), {370, 106, 190, 30});
    fieldLabel(popup, QStringLiteral("cloudDevicePasswordLabel"), QStringLiteral("Password:"), 250, 146,
               110);
    ShellUi::makeEdit(popup, QStringLiteral("cloudDevicePasswordEdit"), {370, 146, 190, 30}, true);
    fieldLabel(popup, QStringLiteral("cloudDeviceTimeCaption"), QStringLiteral("Create time:"),
               250, 186, 110);
    ShellUi::makeLabel(popup, QStringLiteral("cloudDeviceTimeLabel"), {}, {370, 186, 190, 30});
    QLabel *picture = ShellUi::makePicture(popup, QStringLiteral("cloudDevicePicture"),
                                  {370, 226, 200, 200});
    picture->setStyleSheet(pictureFrame(25));

    // Finish shares its tag with the title bar's close cross. Five buttons at 66 + 52·i land at
    // 66, 118, 170, 222 and 274.
    const QList<std::tuple<QString, int, QString>> buttons = {
        {QStringLiteral("cloudDeviceChangeButton"), PopCloudDeviceChange, QStringLiteral("Change")},
        {QStringLiteral("cloudDeviceRemoveButton"), PopCloudDeviceRemove, QStringLiteral("Remove")},
        {QStringLiteral("cloudDeviceNewPictureButton"), PopCloudDeviceNewPicture, QStringLiteral("New Image")},
        {QStringLiteral("cloudDeviceUploadButton"), PopCloudDeviceUpload, QStringLiteral("Upload")},
        {QStringLiteral("cloudDevicesFinishButton"), PopCloudDevicesFinish, QStringLiteral("Finish")},
    };
    int top = 66;
    for (const auto &[name, tag, caption] : buttons) {
        new TagButton(popup, name, tag, {590, top, ButtonWidth, ButtonHeight}, caption);
        top += 52;
    }
}

// No title bar, only a caption on the popup fill.
void MainWindow::buildRenamePopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("renamePopup"), 400, 210);
    m_popups.append(popup);
    popupTitle(popup, {}, QStringLiteral("Change IO name"));
    fieldLabel(popup, QStringLiteral("newNameLabel"), QStringLiteral("New name:"), 0, 75, 110);
    ShellUi::makeEdit(popup, QStringLiteral("newNameEdit"), {120, 75, 240, 30})
        ->setProperty("enterTag", PopRenameOk);
    new TagButton(popup, QStringLiteral("renameOkButton"), PopRenameOk,
                   {70, 140, ButtonWidth, ButtonHeight}, QStringLiteral("OK"));
    new TagButton(popup, QStringLiteral("renameCancelButton"), PopRenameCancel,
                   {220, 140, ButtonWidth, ButtonHeight}, QStringLiteral("Cancel"));
}

// 520 by 520: title bar 0–50, body 50–450, input bar 450–520.
void MainWindow::buildFeedbackPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("feedbackPopup"), 520, 520);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("feedbackTitleBar"),
               QStringLiteral("Feedback Information"));
    new TagButton(namedWidget(QStringLiteral("feedbackTitleBar")),
                   QStringLiteral("feedbackCloseCross"), PopFeedbackClose, {480, 13, 24, 24});
    QLabel *body = ShellUi::makePicture(popup, QStringLiteral("feedbackBody"),
                               {0, PopTitleHeight, 520, 400});
    auto *chat = new QListWidget(body);
    chat->setObjectName(QStringLiteral("feedbackList"));
    // The list is inset 8 pixels on every side of the 520 by 400 body, giving 504 by 384.
    chat->setGeometry(body->rect().adjusted(8, 8, -8, -8));
    QFrame *bottom = ShellUi::makeFrame(popup, QStringLiteral("feedbackButtonBar"), {0, 450, 520, 70});
    // Enter in the box uses the Send button's tag.
    ShellUi::makeEdit(bottom, QStringLiteral("feedbackEdit"), {16, 18, 360, 34})
        ->setProperty("enterTag", PopFeedbackSend);
    new TagButton(bottom, QStringLiteral("feedbackSendButton"), PopFeedbackSend,
                   {392, 16, ButtonWidth, ButtonHeight}, QStringLiteral("Send"));
}

// No title bar. The four buttons are stacked at y 60, 116, 172 and 228, with the last ending at
// 272 within the 300 pixel height.
void MainWindow::buildInfraredLearnPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("infraredLearnPopup"), 360, 300);
    m_popups.append(popup);
    popupTitle(popup, {}, QStringLiteral("Infrared study"));
    const QList<std::pair<QString, QString>> buttons = {
        {QStringLiteral("learnOnceButton"), QStringLiteral("A single learning")},
        {QStringLiteral("learnTwiceButton"), QStringLiteral("Double learning")},
        {QStringLiteral("learnThriceButton"), QStringLiteral("Three learning")},
        {QStringLiteral("learnCancelButton"), QStringLiteral("Cancel")},
    };
    // Tags are PopLearnOnce + i, so the four tags must be consecutive in this order, with Cancel
    // equal to PopLearnOnce + 3.
    for (int i = 0; i < buttons.size(); ++i)
        new TagButton(popup, buttons.at(i).first, PopLearnOnce + i, {60, 60 + 56 * i, 240, 44},
                       buttons.at(i).second);
}

// 420 by 330: the body runs from 50 to 270, and the rows sit at 20, 68, 116 and 164.
void MainWindow::buildAddDevicePopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("addDevicePopup"), 420, 330);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("addDeviceTitleBar"), QStringLiteral("Add Device"));
    new TagButton(namedWidget(QStringLiteral("addDeviceTitleBar")),
                   QStringLiteral("addDeviceCloseCross"), PopAddDeviceCancel, {380, 13, 24, 24});
    QLabel *body = ShellUi::makePicture(popup, QStringLiteral("addDeviceBody"),
                               {0, PopTitleHeight, 420, 220});
    const QList<std::tuple<QString, QString, QString>> rows = {
        {QStringLiteral("addDeviceMacLabel"), QStringLiteral("addDeviceMacEdit"), QStringLiteral("MAC:")},
        {QStringLiteral("addDeviceHostLabel"), QStringLiteral("addDeviceHostEdit"), QStringLiteral("IP/DNS:")},
        {QStringLiteral("addDevicePasswordLabel"), QStringLiteral("addDevicePasswordEdit"), QStringLiteral("Password:")},
        {QStringLiteral("addDevicePortLabel"), QStringLiteral("addDevicePortEdit"), QStringLiteral("Port:")},
    };
    int top = 20;
    for (const auto &[labelName, editName, caption] : rows) {
        fieldLabel(body, labelName, caption, 0, top, 120);
        // Enter in any of the four edits maps to the Add tag. Only the password edit gets the last
        // flag.
        ShellUi::makeEdit(body, editName, {130, top, 240, 30}, editName == u"addDevicePasswordEdit")
            ->setProperty("enterTag", PopAddDeviceOk);
        top += 48;
    }
    QFrame *bottom = ShellUi::makeFrame(popup, QStringLiteral("addDeviceButtonBar"), {0, 270, 420, 60});
    new TagButton(bottom, QStringLiteral("addDeviceOkButton"), PopAddDeviceOk,
                   {80, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Add"));
    new TagButton(bottom, QStringLiteral("addDeviceCancelButton"), PopAddDeviceCancel,
                   {230, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Cancel"));
}

// The two menus start at 0,0 and stay out of m_popups, so buildPopups wires them by name.
void MainWindow::buildPanelMenus()
{
    // Opened by the control panel beside the control that was clicked.
    QFrame *light = ShellUi::makeFrame(m_content, QStringLiteral("panelMenu"), {0, 0, 200, 280});
    // Five entries at 15 + 52·i end at 223 + 42 = 265, leaving a 15 pixel margin in the 280 pixel
    // frame.
    const QList<std::tuple<QString, int, QString>> entries = {
        {QStringLiteral("allOnButton"), PopAllOn, QStringLiteral("All ON")},
        {QStringLiteral("allOffButton"), PopAllOff, QStringLiteral("All OFF")},
        {QStringLiteral("touchModeButton"), PopTouchMode, QStringLiteral("Touch mode")},
        {QStringLiteral("startModeButton"), PopStartMode, QStringLiteral("Start mode")},
        {QStringLiteral("addInfraredButton"), PopInfraredAdd, QStringLiteral("Add infrared")},
    };
    for (int i = 0; i < entries.size(); ++i) {
        const auto &[name, tag, caption] = entries.at(i);
        new TagButton(light, name, tag, {15, 15 + 52 * i, 170, 42}, caption);
    }
    light->hide();

    // Two 42 pixel buttons at 15 and 67 fill the 124 pixel frame, with 15 pixel margins top and
    // bottom.
    QFrame *red = ShellUi::makeFrame(m_content, QStringLiteral("infraredMenu"), {0, 0, 200, 124});
    new TagButton(red, QStringLiteral("relearnButton"), PopInfraredRelearn, {15, 15, 170, 42},
                   QStringLiteral("Re learning"));
    new TagButton(red, QStringLiteral("removeInfraredButton"), PopInfraredRemove, {15, 67, 170, 42},
                   QStringLiteral("Remove"));
    red->hide();
}
