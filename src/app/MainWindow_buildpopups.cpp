// Building the in-window popups 1 to 11 and the two panel menus. Every
// button carries its tag and reports to the one popup dispatcher.

#include "MainWindow.h"

#include "ClickTags.h"
#include "ShellUi.h"
#include "Skin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

#include <functional>

namespace {
constexpr int PopTitleHeight = 50;
constexpr int ButtonWidth = 110;
constexpr int ButtonHeight = 38;
// The device settings popup and the band its activation row takes.
constexpr int DevInfoHeight = 570;
constexpr int ActivationTop = 180;
constexpr int ActivationBand = 46;

// Calls `changed` whenever the code shows or hides `watched`, whether or not
// its window is on screen.
class ShowHideWatcher : public QObject
{
public:
    ShowHideWatcher(QWidget *watched, std::function<void()> changed)
        : QObject(watched), m_changed(std::move(changed))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            m_changed();
        return false;
    }

private:
    std::function<void()> m_changed;
};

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
    QWidget *bar = popup;
    if (!barName.isEmpty())
        bar = ShellUi::makeFrame(popup, barName, {0, 0, popup->width(), PopTitleHeight});
    QLabel *caption = ShellUi::makeLabel(bar, popup->objectName() + QStringLiteral("_Caption"), title,
                                {20, 0, popup->width() - 80, PopTitleHeight}, 14, true);
    // White on a title bar, dark blue on the popup's white fill.
    const QString colour = barName.isEmpty() ? SkinColor::DarkBlue.name() : QStringLiteral("white");
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return caption;
}

QLabel *fieldLabel(QWidget *parent, const QString &name, const QString &caption, int x, int y,
                   int w = 130)
{
    QLabel *label = ShellUi::makeLabel(parent, name, caption, {x, y, w, 30});
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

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
    box->setEditable(true);
    return box;
}
} // namespace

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
        const auto buttons = popup->findChildren<TagButton *>();
        for (TagButton *button : buttons)
            connect(button, &TagButton::clicked, this, &MainWindow::onPopupClicked);
    }
    for (const QString &menu : {QStringLiteral("Pop_DevCtrl_Light"), QStringLiteral("Pop_DevCtrl_Red")}) {
        const auto buttons = namedWidget(menu)->findChildren<TagButton *>();
        for (TagButton *button : buttons)
            connect(button, &TagButton::clicked, this, &MainWindow::onPopupClicked);
    }
}

void MainWindow::layoutDeviceSettings()
{
    const int band = namedWidget(QStringLiteral("img_Pop_DevInfo_ACT"))->isHidden() ? ActivationBand : 0;
    for (QWidget *row : m_ioSplitRows + m_routerRows)
        row->move(row->x(), row->property("layoutTop").toInt() - band);
    QWidget *popup = namedWidget(QStringLiteral("rctngl_Pop_DevInfo"));
    popup->setGeometry(popup->x(), (m_content->height() - (DevInfoHeight - band)) / 2,
                       popup->width(), DevInfoHeight - band);
    QWidget *body = namedWidget(QStringLiteral("img_Pop_DevInfo_Back"));
    body->resize(body->width(), popup->height() - PopTitleHeight);
}

QWidget *MainWindow::popup(int n) const
{
    static const QHash<int, QString> names = {
        {PopupTasks, QStringLiteral("rctngl_Pop_Task")},
        {PopupNewTask, QStringLiteral("rctngl_Pop_TaskAdd")},
        {PopupPassword, QStringLiteral("rctngl_Pop_Password")},
        {PopupRegister, QStringLiteral("rctngl_Pop_Register")},
        {PopupDeviceSettings, QStringLiteral("rctngl_Pop_DevInfo")},
        {PopupCloudDevices, QStringLiteral("rctngl_Pop_CloudDev")},
        {PopupRename, QStringLiteral("rctngl_Pop_ReName")},
        {PopupFeedback, QStringLiteral("rctngl_Pop_FeedList")},
        {PopupInfraredLearn, QStringLiteral("rctngl_Pop_RedStudy")},
        {PopupAddDevice, QStringLiteral("rctngl_Pop_Addmini")},
    };
    const auto it = names.find(n);
    return it == names.end() ? nullptr : namedWidget(*it);
}

void MainWindow::buildTasksPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("rctngl_Pop_Task"), 600, 480);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("rctngl_PopTask_Title"), QStringLiteral("Task list"));
    new TagButton(namedWidget(QStringLiteral("rctngl_PopTask_Title")), QStringLiteral("img_PopTask_Close"),
                   PopTasksClose, {560, 13, 24, 24});
    // The task list is placed inside this background.
    ShellUi::makePicture(popup, QStringLiteral("img_PopTask_Back"), {0, PopTitleHeight, 600, 370});
    QFrame *bottom = ShellUi::makeFrame(popup, QStringLiteral("rctngl_PopTask_Bottom"), {0, 420, 600, 60});
    new TagButton(bottom, QStringLiteral("img_PopTask_Add"), PopNewTaskOpen,
                   {170, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Add"));
    new TagButton(bottom, QStringLiteral("img_PopTask_Cancel"), PopTasksClose,
                   {320, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Close"));
}

void MainWindow::buildNewTaskPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("rctngl_Pop_TaskAdd"), 420, 360);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("rctngl_PopTaskAdd_Title"), QStringLiteral("Task Add"));
    new TagButton(namedWidget(QStringLiteral("rctngl_PopTaskAdd_Title")),
                   QStringLiteral("img_PopTaskAdd_Close"), PopNewTaskCancel, {380, 13, 24, 24});
    // The task list fills this body with its task-add form.
    ShellUi::makePicture(popup, QStringLiteral("img_PopTaskAdd_Back"), {0, PopTitleHeight, 420, 250});

    QFrame *bottom = ShellUi::makeFrame(popup, QStringLiteral("rctngl_PopTaskAdd_Bottom"), {0, 300, 420, 60});
    new TagButton(bottom, QStringLiteral("img_PopTaskAdd_OK"), PopNewTaskOk,
                   {80, 11, ButtonWidth, ButtonHeight}, QStringLiteral("OK"));
    new TagButton(bottom, QStringLiteral("img_PopTaskAdd_Cancel"), PopNewTaskCancel,
                   {230, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Cancel"));
}

void MainWindow::buildPasswordPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("rctngl_Pop_Password"), 400, 290);
    m_popups.append(popup);
    popupTitle(popup, {}, QStringLiteral("Change password"));
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("OldPassword"), QStringLiteral("Old:")},
        {QStringLiteral("NewPassword"), QStringLiteral("New:")},
        {QStringLiteral("Retype"), QStringLiteral("Retype:")},
    };
    int top = 65;
    for (const auto &[key, caption] : rows) {
        fieldLabel(popup, QStringLiteral("lbl_PopPassword_") + key, caption, 0, top, 120);
        ShellUi::makeEdit(popup, QStringLiteral("edt_PopPassword_") + key, {130, top, 230, 30}, true);
        top += 45;
    }
    new TagButton(popup, QStringLiteral("img_PopPassword_OK"), PopPasswordOk,
                   {70, 220, ButtonWidth, ButtonHeight}, QStringLiteral("OK"));
    new TagButton(popup, QStringLiteral("img_PopPassword_Cancel"), PopPasswordCancel,
                   {220, 220, ButtonWidth, ButtonHeight}, QStringLiteral("Cancel"));
}

void MainWindow::buildRegisterPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("rctngl_Pop_Register"), 480, 560);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("rctngl_Pop_Register_Title"), QStringLiteral("Register"));
    new TagButton(namedWidget(QStringLiteral("rctngl_Pop_Register_Title")),
                   QStringLiteral("img_Pop_Register_Close"), PopRegisterCancel, {440, 13, 24, 24});
    QLabel *body = ShellUi::makePicture(popup, QStringLiteral("img_Pop_Register_BG"),
                               {0, PopTitleHeight, 480, 450});
    const QList<std::tuple<QString, QString, bool>> rows = {
        {QStringLiteral("Account"), QStringLiteral("Account:"), true},
        {QStringLiteral("Password"), QStringLiteral("Password:"), true},
        {QStringLiteral("Retype"), QStringLiteral("Retype:"), true},
        {QStringLiteral("NickName"), QStringLiteral("NickName:"), false},
        {QStringLiteral("Email"), QStringLiteral("Email:"), false},
        {QStringLiteral("Name"), QStringLiteral("User Name:"), false},
        {QStringLiteral("Tel"), QStringLiteral("Telephone:"), false},
        {QStringLiteral("Addr"), QStringLiteral("Address:"), false},
        {QStringLiteral("Remark"), QStringLiteral("Remark:"), false},
    };
    int top = 15;
    for (const auto &[key, caption, required] : rows) {
        fieldLabel(body, QStringLiteral("lbl_Register_") + key, caption, 0, top, 120);
        ShellUi::makeEdit(body, QStringLiteral("edt_Register_") + key, {130, top, 220, 30},
                 key == u"Password" || key == u"Retype");
        if (required)
            ShellUi::makeLabel(body, QStringLiteral("lbl_Register_%1_Required").arg(key),
                      QStringLiteral("(Required)"), {358, top, 110, 30}, 9);
        top += 47;
    }
    QFrame *bottom = ShellUi::makeFrame(popup, QStringLiteral("rctngl_Pop_Register_Bottom"), {0, 500, 480, 60});
    new TagButton(bottom, QStringLiteral("img_Pop_Register_Register"), PopRegisterOk,
                   {100, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Register"));
    new TagButton(bottom, QStringLiteral("img_Pop_Register_Cancel"), PopRegisterCancel,
                   {270, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Cancel"));
}

void MainWindow::buildDeviceSettingsPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("rctngl_Pop_DevInfo"), 700, DevInfoHeight);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("rctngl_Pop_DevInfo_Title"), QStringLiteral("Device setting"));
    new TagButton(namedWidget(QStringLiteral("rctngl_Pop_DevInfo_Title")),
                   QStringLiteral("img_Pop_DevInfo_Close"), PopDeviceSettingsClose, {660, 13, 24, 24});
    QLabel *body = ShellUi::makePicture(popup, QStringLiteral("img_Pop_DevInfo_Back"),
                               {0, PopTitleHeight, 700, 520});
    const auto button = [body](const QString &name, int tag, int x, int y, const QString &caption) {
        return new TagButton(body, name, tag, {x, y, 96, 34}, caption);
    };

    fieldLabel(body, QStringLiteral("lbl_Pop_DevInfo_DevName"), QStringLiteral("Device name:"), 0, 16);
    ShellUi::makeEdit(body, QStringLiteral("edt_Pop_DevInfo_DevName"), {140, 16, 190, 30})
        ->setProperty("enterTag", PopDeviceName);
    button(QStringLiteral("img_Pop_DevInfo_DevName"), PopDeviceName, 342, 14, QStringLiteral("Change"));

    const QList<std::pair<QString, QString>> passwords = {
        {QStringLiteral("Old"), QStringLiteral("Old:")},
        {QStringLiteral("New"), QStringLiteral("New:")},
        {QStringLiteral("Retype"), QStringLiteral("Retype:")},
    };
    int top = 62;
    for (const auto &[key, caption] : passwords) {
        fieldLabel(body, QStringLiteral("lbl_Pop_DevInfo_") + key, caption, 0, top);
        ShellUi::makeEdit(body, QStringLiteral("edt_Pop_DevInfo_") + key, {140, top, 190, 30}, true);
        top += 38;
    }
    button(QStringLiteral("img_Pop_DevInfo_PSD"), PopDevicePassword, 342, 136, QStringLiteral("Change"));

    fieldLabel(body, QStringLiteral("Label58"), QStringLiteral("Activation:"), 0, ActivationTop);
    ShellUi::makeLabel(body, QStringLiteral("Label59"), QStringLiteral("Can remote control device"),
              {140, ActivationTop, 200, 30});
    QWidget *activation = button(QStringLiteral("img_Pop_DevInfo_ACT"), PopDeviceActivation, 342,
                                 ActivationTop - 2, QStringLiteral("Activation"));

    m_ioSplitRows = {
        fieldLabel(body, QStringLiteral("lbl_Pop_DevInfo_IO"), QStringLiteral("IO setting:"), 0, 226),
        fieldLabel(body, QStringLiteral("lbl_Pop_DevInfo_Out"), QStringLiteral("Output:"), 0, 264),
        spinBox(body, QStringLiteral("spnbx_Pop_DevInfo_Out"), 140, 264, 24),
        fieldLabel(body, QStringLiteral("lbl_Pop_DevInfo_In"), QStringLiteral("Input:"), 200, 264, 80),
        spinBox(body, QStringLiteral("spnbx_Pop_DevInfo_In"), 290, 264, 24),
        fieldLabel(body, QStringLiteral("lbl_Pop_DevInfo_PWM"), QStringLiteral("PWM:"), 0, 302),
        spinBox(body, QStringLiteral("spnbx_Pop_DevInfo_PWM"), 140, 302, 2),
        fieldLabel(body, QStringLiteral("lbl_Pop_DevInfo_AD"), QStringLiteral("REG:"), 200, 302, 80),
        spinBox(body, QStringLiteral("spnbx_Pop_DevInfo_AD"), 290, 302, 255),
    };
    auto *autoSave = new QCheckBox(body);
    autoSave->setObjectName(QStringLiteral("chk_Pop_DevInfo_IO_Save"));
    autoSave->setGeometry(140, 340, 150, 30);
    autoSave->setChecked(true);
    ShellUi::setSourceText(autoSave, QStringLiteral("Auto save"));
    m_ioSplitRows << autoSave
                << button(QStringLiteral("img_Pop_DevInfo_IO"), PopDeviceIOSplit, 342, 338,
                          QStringLiteral("Change"));

    m_routerRows = {
        fieldLabel(body, QStringLiteral("lbl_Pop_DevInfo_Router"), QStringLiteral("Add to router:"),
                   0, 386),
        fieldLabel(body, QStringLiteral("lbl_Pop_DevInfo_RouterSearch"),
                   QStringLiteral("SSID Name:"), 0, 424),
        ssidBox(body, QStringLiteral("edt_Pop_DevInfo_RouterSearch"), {140, 424, 190, 30}),
        button(QStringLiteral("img_Pop_DevInfo_RouterSearch"), PopRouterSearch, 342, 422,
               QStringLiteral("Search")),
        fieldLabel(body, QStringLiteral("lbl_Pop_DevInfo_RouterPWD"),
                   QStringLiteral("SSID Password:"), 0, 462),
        ShellUi::makeEdit(body, QStringLiteral("edt_Pop_DevInfo_RouterPWD"), {140, 462, 190, 30}),
        button(QStringLiteral("img_Pop_DevInfo_RouterAdd"), PopRouterJoin, 342, 460,
               QStringLiteral("Add")),
    };
    namedWidget(QStringLiteral("edt_Pop_DevInfo_RouterPWD"))->setProperty("enterTag", PopRouterJoin);
    // The rows below the activation row move up into its band while it is hidden.
    for (QWidget *row : m_ioSplitRows + m_routerRows)
        row->setProperty("layoutTop", row->y());
    new ShowHideWatcher(activation, [this] { layoutDeviceSettings(); });

    ShellUi::makeLabel(body, QStringLiteral("lbl_Pop_DevInfo_Image"), QStringLiteral("Image:"),
              {470, 16, 200, 30});
    QLabel *picture = ShellUi::makePicture(body, QStringLiteral("rctngl_Pop_DevInfo_NewImg"),
                                  {470, 50, 200, 200});
    picture->setStyleSheet(pictureFrame(6));
    button(QStringLiteral("img_Pop_DevInfo_NewImg"), PopDeviceNewPicture, 470, 262,
           QStringLiteral("New Image"));
    button(QStringLiteral("img_Pop_DevInfo_AddNewImg"), PopDevicePictureChange, 574, 262,
           QStringLiteral("Change"));
}

void MainWindow::buildCloudDevicesPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("rctngl_Pop_CloudDev"), 720, 480);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("rctngl_Pop_CloudDev_Title"), QStringLiteral("Cloud devices"));
    new TagButton(namedWidget(QStringLiteral("rctngl_Pop_CloudDev_Title")),
                   QStringLiteral("img_Pop_CloudDev_Close"), PopCloudDevicesFinish, {680, 13, 24, 24});
    auto *list = new QListWidget(popup);
    list->setObjectName(QStringLiteral("lst_Pop_CloudDev"));
    list->setProperty("tag", 1);
    list->setGeometry(10, 60, 240, 410);

    fieldLabel(popup, QStringLiteral("lbl_Pop_CloudDev_MAC_Caption"), QStringLiteral("Device MAC:"),
               250, 66, 110);
    ShellUi::makeLabel(popup, QStringLiteral("lbl_Pop_CloudDev_MAC"), {}, {370, 66, 190, 30});
    fieldLabel(popup, QStringLiteral("lbl_Pop_CloudDev_Name"), QStringLiteral("Device name:"), 250,
               106, 110);
    ShellUi::makeEdit(popup, QStringLiteral("edt_Pop_CloudDev_Name"), {370, 106, 190, 30});
    fieldLabel(popup, QStringLiteral("lbl_Pop_CloudDev_PSD"), QStringLiteral("Password:"), 250, 146,
               110);
    ShellUi::makeEdit(popup, QStringLiteral("edt_Pop_CloudDev_PSD"), {370, 146, 190, 30}, true);
    fieldLabel(popup, QStringLiteral("lbl_Pop_CloudDev_Time_Caption"), QStringLiteral("Create time:"),
               250, 186, 110);
    ShellUi::makeLabel(popup, QStringLiteral("lbl_Pop_CloudDev_Time"), {}, {370, 186, 190, 30});
    QLabel *picture = ShellUi::makePicture(popup, QStringLiteral("rctngl_Pop_CloudDev_img"),
                                  {370, 226, 200, 200});
    picture->setStyleSheet(pictureFrame(25));

    const QList<std::tuple<QString, int, QString>> buttons = {
        {QStringLiteral("img_Pop_CloudDev_Change"), PopCloudDeviceChange, QStringLiteral("Change")},
        {QStringLiteral("img_Pop_CloudDev_Remove"), PopCloudDeviceRemove, QStringLiteral("Remove")},
        {QStringLiteral("img_Pop_CloudDev_ImgPath"), PopCloudDeviceNewPicture, QStringLiteral("New Image")},
        {QStringLiteral("img_Pop_CloudDev_Up"), PopCloudDeviceUpload, QStringLiteral("Upload")},
        {QStringLiteral("img_Pop_CloudDev_Finish"), PopCloudDevicesFinish, QStringLiteral("Finish")},
    };
    int top = 66;
    for (const auto &[name, tag, caption] : buttons) {
        new TagButton(popup, name, tag, {590, top, ButtonWidth, ButtonHeight}, caption);
        top += 52;
    }
}

void MainWindow::buildRenamePopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("rctngl_Pop_ReName"), 400, 210);
    m_popups.append(popup);
    popupTitle(popup, {}, QStringLiteral("Change IO name"));
    fieldLabel(popup, QStringLiteral("lbl_Pop_Input_Text"), QStringLiteral("New name:"), 0, 75, 110);
    ShellUi::makeEdit(popup, QStringLiteral("edt_Pop_Input_Text"), {120, 75, 240, 30})
        ->setProperty("enterTag", PopRenameOk);
    new TagButton(popup, QStringLiteral("img_Pop_ReName_OK"), PopRenameOk,
                   {70, 140, ButtonWidth, ButtonHeight}, QStringLiteral("OK"));
    new TagButton(popup, QStringLiteral("img_Pop_ReName_Cancel"), PopRenameCancel,
                   {220, 140, ButtonWidth, ButtonHeight}, QStringLiteral("Cancel"));
}

void MainWindow::buildFeedbackPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("rctngl_Pop_FeedList"), 520, 520);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("rctngl_Pop_FeedList_Title"),
               QStringLiteral("Feedback Information"));
    new TagButton(namedWidget(QStringLiteral("rctngl_Pop_FeedList_Title")),
                   QStringLiteral("img_Pop_FeedList_Close"), PopFeedbackClose, {480, 13, 24, 24});
    QLabel *body = ShellUi::makePicture(popup, QStringLiteral("img_Pop_FeedList_Back"),
                               {0, PopTitleHeight, 520, 400});
    auto *chat = new QListWidget(body);
    chat->setObjectName(QStringLiteral("lst_Pop_FeedList_Back"));
    chat->setGeometry(body->rect().adjusted(8, 8, -8, -8));
    QFrame *bottom = ShellUi::makeFrame(popup, QStringLiteral("rctngl_Pop_FeedList_Bottom"), {0, 450, 520, 70});
    ShellUi::makeEdit(bottom, QStringLiteral("edt_Pop_FeedList_Text"), {16, 18, 360, 34})
        ->setProperty("enterTag", PopFeedbackSend);
    new TagButton(bottom, QStringLiteral("img_Pop_FeedList_Send"), PopFeedbackSend,
                   {392, 16, ButtonWidth, ButtonHeight}, QStringLiteral("Send"));
}

void MainWindow::buildInfraredLearnPopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("rctngl_Pop_RedStudy"), 360, 300);
    m_popups.append(popup);
    popupTitle(popup, {}, QStringLiteral("Infrared study"));
    const QStringList captions = {QStringLiteral("A single learning"),
                                  QStringLiteral("Double learning"),
                                  QStringLiteral("Three learning"), QStringLiteral("Cancel")};
    for (int i = 0; i < captions.size(); ++i)
        new TagButton(popup, QStringLiteral("img_RedStudy_PopBtn%1").arg(i + 1), PopLearnOnce + i,
                       {60, 60 + 56 * i, 240, 44}, captions.at(i));
}

void MainWindow::buildAddDevicePopup()
{
    QFrame *popup = popupFrame(m_content, QStringLiteral("rctngl_Pop_Addmini"), 420, 330);
    m_popups.append(popup);
    popupTitle(popup, QStringLiteral("rctngl_Pop_Addmini_Title"), QStringLiteral("Add Device"));
    new TagButton(namedWidget(QStringLiteral("rctngl_Pop_Addmini_Title")),
                   QStringLiteral("img_Pop_Addmini_Close"), PopAddDeviceCancel, {380, 13, 24, 24});
    QLabel *body = ShellUi::makePicture(popup, QStringLiteral("img_Pop_Addmini_BG"),
                               {0, PopTitleHeight, 420, 220});
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("MAC"), QStringLiteral("MAC:")},
        {QStringLiteral("IP"), QStringLiteral("IP/DNS:")},
        {QStringLiteral("PSD"), QStringLiteral("Password:")},
        {QStringLiteral("Port"), QStringLiteral("Port:")},
    };
    int top = 20;
    for (const auto &[key, caption] : rows) {
        fieldLabel(body, QStringLiteral("lbl_PopAddmini_") + key, caption, 0, top, 120);
        ShellUi::makeEdit(body, QStringLiteral("edt_PopAddmini_") + key, {130, top, 240, 30}, key == u"PSD")
            ->setProperty("enterTag", PopAddDeviceOk);
        top += 48;
    }
    QFrame *bottom = ShellUi::makeFrame(popup, QStringLiteral("rctngl_Pop_Addmini_Bottom"), {0, 270, 420, 60});
    new TagButton(bottom, QStringLiteral("img_Pop_Addmini_Add"), PopAddDeviceOk,
                   {80, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Add"));
    new TagButton(bottom, QStringLiteral("img_Pop_Addmini_Cancel"), PopAddDeviceCancel,
                   {230, 11, ButtonWidth, ButtonHeight}, QStringLiteral("Cancel"));
}

void MainWindow::buildPanelMenus()
{
    // Opened by the control panel beside the control that was clicked.
    QFrame *light = ShellUi::makeFrame(m_content, QStringLiteral("Pop_DevCtrl_Light"), {0, 0, 200, 280});
    const QList<std::pair<int, QString>> entries = {
        {PopAllOn, QStringLiteral("All ON")},
        {PopAllOff, QStringLiteral("All OFF")},
        {PopTouchMode, QStringLiteral("Touch mode")},
        {PopStartMode, QStringLiteral("Start mode")},
        {PopInfraredAdd, QStringLiteral("Add infrared")},
    };
    for (int i = 0; i < entries.size(); ++i)
        new TagButton(light, QStringLiteral("img_DevCtrl_PopBtn%1").arg(i + 1), entries.at(i).first,
                       {15, 15 + 52 * i, 170, 42}, entries.at(i).second);
    light->hide();

    QFrame *red = ShellUi::makeFrame(m_content, QStringLiteral("Pop_DevCtrl_Red"), {0, 0, 200, 124});
    new TagButton(red, QStringLiteral("img_DevCtrl_ReStudy"), PopInfraredRelearn, {15, 15, 170, 42},
                   QStringLiteral("Re learning"));
    new TagButton(red, QStringLiteral("img_DevCtrl_Remove"), PopInfraredRemove, {15, 67, 170, 42},
                   QStringLiteral("Remove"));
    red->hide();
}
