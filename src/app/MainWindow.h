#pragma once
// The main window: the one composition root of the program. It owns the
// long-lived objects, builds the left bar, the pages, the in-window popups,
// the overlays and the lock screen, and routes every click of those controls
// through a small number of tag dispatchers. Its handlers live in one source
// file per area (MainWindow*.cpp).

#include "DeviceRecords.h"
#include "DeviceReplyDecoder.h"
#include "DeviceSession.h"
#include "SearchReply.h"
#include "StoredDevice.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QScreen;
class QScrollArea;
class QSpinBox;
class BusyIndicator;
class SettingsFile;
class ImageSwitch;
class PictureChooser;
class RouterJoin;
class ControlPanel;
class DeviceRow;
class DeviceSaver;
class DeviceListView;
class LanSearch;
class QTimer;
class TaskList;
class CloudClient;
class UserAccount;
class AccountDevices;
class MessageList;
class FeedbackConversation;
struct CloudOutcome;
struct LocalDevice;
struct ProfileFields;
struct UserProfile;

class MainWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 1024;
    static constexpr int ClientHeight = 680;
    static constexpr int LeftBarWidth = 230;
    // The smallest the window may be made; below the design's size the
    // canvas scrolls.
    static constexpr int MinimumWidth = 480;
    static constexpr int MinimumHeight = 360;

    // Popup numbers; 0 and 3 are not used.
    enum Popup : int {
        PopupTasks = 1,
        PopupNewTask = 2,
        PopupPassword = 4,
        PopupRegister = 5,
        PopupDeviceSettings = 6,
        PopupCloudDevices = 7,
        PopupRename = 8,
        PopupFeedback = 9,
        PopupInfraredLearn = 10,
        PopupAddDevice = 11,
    };

    // Now: the constructor builds the whole window. AfterFirstFrame: it
    // makes only the start-up cover, and the rest is built once the shown
    // window has painted it, so that the window appears at once however
    // many devices are stored (the program's own start).
    enum class Start { Now, AfterFirstFrame };

    // `ini` lives as long as the window. The search request goes to
    // `broadcastAddress` (127.0.0.1 in tests).
    explicit MainWindow(SettingsFile &ini,
                       const QString &broadcastAddress = QStringLiteral("255.255.255.255"),
                       QWidget *parent = nullptr, Start start = Start::Now);
    ~MainWindow() override;
    bool isBuilt() const { return m_built; }
    // Makes the window as large as the design, or as the screen's free area
    // when that is smaller (the canvas then scrolls), and centres it there.
    // `screen`: the screen under the pointer when null.
    void fitToScreen(QScreen *screen = nullptr);

    // Left bar (tags 1-6), popups and lock screen, More page.
    void onLeftBarClicked(QObject *sender);
    void onPopupClicked(QObject *sender);
    void onMorePageClicked(QObject *sender);
    // Enter in a popup edit box acts as that popup's confirm button.
    void onPopupEnterPressed(QObject *sender);
    void onLanguageSwitchClicked();

    void showPopup(int n);
    void closePopup(int n);
    void closeAllPopups();
    void showSearchOverlay(bool show, const QString &tip1 = {}, const QString &tip2 = {});
    void showLoadingOverlay(bool show);
    void slideInPage(QWidget *page);

    void setScreenLocked(bool aBool);
    bool isScreenLocked() const;

    void fillDeviceSettings();
    // Asks for a picture file and draws it, 200 x 200, into `target`.
    void pickPicture(QLabel *target);
    bool isIOSplitValid() const;

    // Frames a request payload and sends it to the selected device.
    void sendRequest(const QByteArray &payload);
    // The selected device session of the device list, or null.
    DeviceRow *selectedRow() const;
    // Received bytes of the selected device: each reply frame to the codec.
    void onDeviceReply(DeviceRow *sender, const QByteArray &payload);
    // Where router-join requests go when the devices do not listen on the
    // client's own router port (tests on one host give the peer its own).
    void setRouterDevicePort(quint16 port);

    int currentPage() const { return m_currentPage; }
    int previousPage() const { return m_previousPage; }
    // The searcher, or null when it could not be created.
    LanSearch *lanSearch() const { return m_lanSearch; }

    // Device settings rules, exposed for their own tests.
    static bool isValidDeviceName(const QString &name);
    // Empty when the three passwords may be sent, else the English message.
    static QString devicePasswordError(const QString &oldPwd, const QString &newPwd,
                                    const QString &retype);

    // The codec, so that tests can feed it reply payloads.
    DeviceReplyDecoder *replyDecoder() const { return m_replyDecoder.get(); }
    // Infrared learning: the wait for the device's next report and how long
    // the final message stays. Tests shorten them; the program never does.
    static constexpr int InfraredLearnTimeoutMs = 20000;
    static constexpr int InfraredMessageMs = 2000;
    void setInfraredTimeoutsForTesting(int studyMs, int closeMs);

protected:
    // Tab and Backtab stay inside the popup in front, the lock screen, or
    // the left bar and the page shown.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class tst_MainWindow;

    // The channel being renamed and the infrared slot being learnt (set by
    // the control panel's clicks).
    ChannelName m_renameName{};
    ChannelKind m_renameKind{};
    int m_renameIndex = 0;
    quint8 m_learnSlot = 1;

    // MainWindow.cpp
    void createObjects();
    void saveAndRelease();
    void createLanSearch();
    void startSearch();
    void onSearchReply(const SearchReply &reply);
    void onSearchFinished();
    void restoreLogin();
    void trimNavigation();
    void showCloudPages(bool show);
    void placeTabs(bool showCloudPages);
    QScreen *startScreen() const;
    void centreOnScreen();
    void buildCanvas();

    // MainWindow_devicelist.cpp
    void createDevList();
    void connectDevList();
    void createRouterJoin();
    void onListClickRequested(bool &aisDoClick);
    void onListClicked(int itemIndex, int tag);
    void onLinkClosed(QObject *sender);
    void onLinkStateChanged(LinkRoute style, LinkState state);
    void openSelectedDevice();
    void bindSelectedRow(DeviceRow *dev);
    void openAddDevice();
    void addDeviceByHand();
    void scheduleDeviceSave();
    // `report`: the user acted, so a failed write is shown.
    void saveDevices(bool report = false);
    void onDevicesSaved(bool ok, bool report);
    void leaveDevicePage();

    // MainWindow_panel.cpp
    static bool answersLastRequest(quint8 code);
    bool isTouchMode() const;
    void connectReplyDecoder();
    void connectControlPanel();
    void onChannelClicked(QObject *sender, int index, int tag, ChannelKind kind);
    void onJogChanged(int index, bool on);
    void onPictureChosen(QObject *sender, quint16 picture);
    void toggleOutput(int index);
    void renameChannel(int index, ChannelKind kind);
    void openPictureChooser(QObject *sender);
    void askPwmFrequency(int index);
    void storePanelOptions(const PanelOptions &param);
    void openPanelMenu();
    void showMenuLeftOf(QWidget *menu, const QWidget *anchor);
    void showModeButton(bool touch);
    void switchTouchMode();
    void sendNextRead(int doneKind);
    void showPanelAndRead();
    void setRegisters(int first, const RegisterValues &values);
    void applyChannelName(ChannelKind kind, int index, const ChannelName &name, bool withLearned);
    void onIOCounts(quint8 code, quint8 outputs, quint8 inputs, quint8 pwm, quint8 registers, quint8 result);
    void onSettingsSaved(quint8 code);
    void onOutputChanged(quint8 code, quint8 n, bool on);
    void onAllOutputsChanged(quint8 code, bool on);
    void onOutputStates(quint8 code, const BitList &bits);
    void onInputStates(quint8 code, const BitList &bits);
    void onPwmDutyChanged(quint8 code, quint8 n, quint8 duty);
    void onPwmSettings(quint8 code, const PwmSettings &settings);
    void onPwmFrequencyChanged(quint8 code, quint8 n, quint16 hz);
    void onRegisterValues(quint8 code, const RegisterValues &values);
    void onRegisterValue(quint8 code, quint8 n, float value);
    void onRegisterRange(quint8 code, quint8 start, quint8 end, const RegisterValues &values);
    void onChannelNameChanged(quint8 code, ChannelKind kind, quint8 n, const ChannelName &name);
    void onChannelNamesOfKind(quint8 code, ChannelKind kind, const ChannelNames &names);
    void onChannelNames(quint8 code, const ChannelNames &names);
    void onPasswordChanged(quint8 code, bool ok);
    void onDeviceNameChanged(quint8 code, const QString &name);
    void onIncompatibleReply(quint8 code);

    // MainWindow_infrared.cpp
    void createInfraredTimers();
    void onInfraredButton(int index);
    void onInfraredEdit(QObject *sender, int index);
    void onInfraredSlotAdded(quint8 code, quint8 slot);
    void onInfraredLearnReported(quint8 code, quint8 slot, quint8 result);
    void onInfraredSlotRemoved(quint8 code, quint8 slot, quint8 result);
    void onInfraredLearnTimeout();
    void onInfraredMessageTimeout();

    // MainWindow_tasks.cpp
    void createTaskList();
    void openTaskList(int index);
    void openNewTask();
    void setClockThenAddTask();
    void closeTasks();
    void onTaskList(quint8 code, quint8 count, const TimedTasks &tasks);
    void onClockSet(quint8 code, bool ok, const QDateTime &time);
    void onTaskAdded(quint8 code, quint8 id, const TimedTask &task);
    void onTaskStateChanged(quint8 code, quint8 n, TaskState state);

    // MainWindow_build.cpp
    // The start: the cover's frame, then the first screen (buildFront: the
    // left bar and the device list with the rows in view), and once that
    // is on screen the rest (build: the other pages, then createObjects).
    // The fonts and pictures of the first screen, the rows' device pictures
    // among them, are made on other cores while the first controls are made.
    void prepareFirstScreen();
    // The device pictures of the rows in view, once the settings are read.
    void prepareRowPictures();
    void buildFirstScreen();
    void buildFront();
    void build();
    void showMadeControls();
    void buildUi();
    void buildLeftBar();
    void buildTab(const QString &name, const QString &caption, int tag, int top);
    void buildLangButton(const QString &name, const QString &caption, int tag, int left);
    void buildDevicePage();
    void buildUserPage();
    void buildMessagePage();
    void buildMorePage();
    void buildOverlays();
    void buildLockScreen();
    void buildStartup();

    // MainWindow_buildpopups.cpp
    void buildPopups();
    void buildTasksPopup();
    void buildNewTaskPopup();
    void buildPasswordPopup();
    void buildRegisterPopup();
    void buildDeviceSettingsPopup();
    void layoutDeviceSettings();
    void buildCloudDevicesPopup();
    void buildRenamePopup();
    void buildFeedbackPopup();
    void buildInfraredLearnPopup();
    void buildAddDevicePopup();
    void buildPanelMenus();

    // MainWindow_skin.cpp
    void applySkin();
    void applyButtonFamilies();
    void selectTab(int tag);
    void applyLanguageColors(bool chinese);

    // MainWindow_popups.cpp
    QWidget *popup(int n) const;
    void focusFirstBox(QWidget *popup);
    void slideFinished();
    void runPopupTag(int tag);
    void renameFromPopup();
    void closePasswordPopup();
    void startInfraredLearning(quint8 times);
    void relearnInfraredSlot();
    void removeInfraredSlot();
    void joinRouter();

    // MainWindow_cloud.cpp
    using CloudStep = std::function<void(const CloudOutcome &)>;
    void createCloud();
    void startCloud();
    void stopCloud();
    // The More page's cloud section: the server address (checked, stored and
    // used at once), the switch of the cloud pages and "Test connection".
    void connectCloudSettings();
    bool applyCloudUrl();
    void testCloudConnection();
    // Runs one exchange at a time; `blocking` shows the loading overlay and
    // takes input away until it ends. The outcome's message is shown, then
    // `then` runs.
    void runCloud(bool blocking, const std::function<void(CloudStep)> &operation,
                  CloudStep then = {});
    bool cloudBusy() const;
    void onUserPageClicked(QObject *sender);
    bool runCloudPopupTag(int tag);
    void userPageShown();
    void showLoginPanel(bool show);
    void showLogin(const QString &account, const UserProfile &data);
    void logIn();
    void logOut();
    ProfileFields profileFields(const QStringList &edits) const;
    void syncToLocal();
    void syncToCloud();
    QList<LocalDevice> localDevices() const;
    void sendAnonymousFeedback();
    void showMessagePage();
    void refreshMessages();
    void loadMessages();

    // MainWindow_more.cpp
    void lockWithPassword();
    void removeLockPassword();
    void unlockFromLockScreen();
    void showPage(int tag);
    void retranslateUi();

    // MainWindow_keyboard.cpp
    void setUpKeyboard();
    void nameControls();
    void nameLeftBar();
    QList<QWidget *> visibleTabs() const;
    bool acceptsShortcut() const;
    void showTabByNumber(int number);
    void searchAgain();
    // Where Tab goes now: the lock screen, the popup or menu in front, or
    // the window's content; null before the window is built.
    QWidget *focusScope() const;
    QList<QWidget *> tabStops(const QWidget *scope) const;
    void focusInto(QWidget *popup);
    void returnFocusFrom(QWidget *popup);

    // MainWindow_devicesettings.cpp
    void changeDeviceName();
    void changeDevicePassword();
    void changeDevicePicture();
    void changeIOSplit();
    void setGroupEnabled(const QList<QWidget *> &group, bool on);

    template<typename T>
    T *named(const QString &name) const;
    QWidget *namedWidget(const QString &name) const;

    SettingsFile &m_settings;
    QString m_broadcastAddress;
    bool m_built = false;
    bool m_destroyed = false;

    quint8 m_currentPage = 1;
    quint8 m_previousPage = 1;

    // Long-lived objects.
    PictureChooser *m_pictureChooser = nullptr;
    std::unique_ptr<DeviceReplyDecoder> m_replyDecoder;
    LanSearch *m_lanSearch = nullptr;
    TaskList *m_taskList = nullptr;
    QTimer *m_infraredLearnTimer = nullptr;
    QTimer *m_infraredMessageTimer = nullptr;
    // The task read from the add popup, waiting for the device clock.
    QTimer *m_taskClockTimer = nullptr;
    std::optional<TimedTask> m_pendingTask;
    DeviceListView *m_deviceList = nullptr;
    ControlPanel *m_controlPanel = nullptr;
    RouterJoin *m_routerJoin = nullptr;
    QPointer<DeviceRow> m_boundRow;
    bool m_deviceSavePending = false;
    DeviceSaver *m_deviceSaver = nullptr;
    // Stored devices given to the list by the first screen.
    int m_storedShown = 0;

    // Containers and controls the handlers use often.
    QScrollArea *m_canvasArea = nullptr;
    QWidget *m_canvas = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_dimmer = nullptr;
    QWidget *m_lockScreen = nullptr;
    QWidget *m_searchOverlay = nullptr;
    QWidget *m_loadingOverlay = nullptr;
    BusyIndicator *m_searchSpinner = nullptr;
    BusyIndicator *m_loadingSpinner = nullptr;
    ImageSwitch *m_languageSwitch = nullptr;
    QLabel *m_titleLabel = nullptr;
    QList<QWidget *> m_pages;
    QPropertyAnimation *m_pageSlide = nullptr;
    QList<QWidget *> m_popups;
    QList<QWidget *> m_ioSplitRows;
    QList<QWidget *> m_routerRows;
    QHash<QWidget *, QPointer<QWidget>> m_popupOpeners;

    // Cloud services.
    CloudClient *m_cloudClient = nullptr;
    UserAccount *m_userAccount = nullptr;
    AccountDevices *m_accountDevices = nullptr;
    MessageList *m_messageList = nullptr;
    FeedbackConversation *m_feedback = nullptr;
    bool m_cloudBusy = false;
    bool m_loggedIn = false;
};

template<typename T>
T *MainWindow::named(const QString &name) const
{
    return findChild<T *>(name);
}
