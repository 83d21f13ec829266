#pragma once
// The main window: the one composition root of the program. It owns the
// long-lived objects, builds the left bar, the pages, the in-window popups,
// the overlays and the lock screen, and routes every click of those controls
// through a small number of tag dispatchers. Its handlers live in one source
// file per area (frmMain*.cpp).

#include "untPublic.h"
#include "zelGPIOAPI.h"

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
class QSpinBox;
class TBusyIndicator;
class TIniFile;
class TImageSwitch;
class TPopImageList;
class TAddRouter;
class TZEL_IOTCtrlList;
class TZEL_IOTDev;
class TZEL_IOTDevList;
class TZEL_IOTUDP;
class QTimer;
class TZEL_IOTTaskList;
class TZEL_IOTJSONAPI;
class TUser;
class TCloudDevices;
class TMessageLists;
class TFeedList;
struct TCloudOutcome;
struct TLocalTwin;
struct TUserInfoFields;
struct TUserReadData;

class Tfrm_Main : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 1024;
    static constexpr int ClientHeight = 680;
    static constexpr int LeftBarWidth = 230;

    // Popup numbers; 0 and 3 are not used.
    enum Popup : int {
        PopTask = 1,
        PopTaskAdd = 2,
        PopPassword = 4,
        PopRegister = 5,
        PopDevInfo = 6,
        PopCloudDev = 7,
        PopReName = 8,
        PopFeedList = 9,
        PopRedStudy = 10,
        PopAddmini = 11,
    };

    // Now: the constructor builds the whole window. AfterFirstFrame: it
    // makes only the start-up cover, and the rest is built once the shown
    // window has painted it, so that the window appears at once however
    // many devices are stored (the program's own start).
    enum class Start { Now, AfterFirstFrame };

    // `ini` lives as long as the window. The search request goes to
    // `broadcastAddress` (127.0.0.1 in tests).
    explicit Tfrm_Main(TIniFile &ini,
                       const QString &broadcastAddress = QStringLiteral("255.255.255.255"),
                       QWidget *parent = nullptr, Start start = Start::Now);
    ~Tfrm_Main() override;
    bool IsBuilt() const { return FBuilt; }

    // Left bar (tags 1-6), popups and lock screen, More page.
    void img_MainSettingClick(QObject *Sender);
    void img_PopClick(QObject *Sender);
    void Img_MorClick(QObject *Sender);
    // Enter in a popup edit box acts as that popup's confirm button.
    void PopKeyDown(QObject *Sender);
    void swh_Msg_Lang_StateSwitch();

    void ShowPopup(int n);
    void ClosePopup(int n);
    void CloseAllPopups();
    void ShowSearchOverlay(bool show, const QString &tip1 = {}, const QString &tip2 = {});
    void ShowLoadingOverlay(bool show);
    void SlideInPage(QWidget *page);

    void LockScreen(bool aBool);
    bool isLocked() const;

    void FillDevSettings();
    // Asks for a picture file and draws it, 200 x 200, into `target`.
    void PickPicture(QLabel *target);
    bool CheckIOSplit() const;

    // Frames a request payload and sends it to the selected device.
    void TCPSend(const QByteArray &ABuf);
    // The selected device session of the device list, or null.
    TZEL_IOTDev *nowDev() const;
    // Received bytes of the selected device: each reply frame to the codec.
    void DevReceiveData(TZEL_IOTDev *Sender, const QByteArray &ABuf);
    // Where router-join requests go when the devices do not listen on the
    // client's own router port (tests on one host give the peer its own).
    void setRouterDevicePort(Word port);

    int NowMainPage() const { return FNowMainPage; }
    int LastMainPage() const { return FLastMainPage; }
    // The searcher, or null when it could not be created.
    TZEL_IOTUDP *searcher() const { return IOTUDP; }

    // Device settings rules, exposed for their own tests.
    static bool DevNameOK(const QString &name);
    // Empty when the three passwords may be sent, else the English message.
    static QString DevPasswordError(const QString &oldPwd, const QString &newPwd,
                                    const QString &retype);

    // Fields of the channel being renamed and the infrared slot (used by the
    // control panel).
    TIOName TmpIOName{};
    TIOTYPE TmpIOType{};
    int TmpIndex = 0;
    Byte RedStudyNum = 1;

    // The codec, so that tests can feed it reply payloads.
    TZEL_GPIOAPI *codec() const { return GPIOAPI.get(); }
    // Infrared learning: the wait for the device's next report and how long
    // the final message stays. Tests shorten them; the program never does.
    static constexpr int RedStudyTimeoutMs = 20000;
    static constexpr int RedCloseMs = 2000;
    void setInfraredTimeoutsForTesting(int studyMs, int closeMs);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // frmMain.cpp
    void FormCreate();
    void FormDestroy();
    void createSearcher();
    void devListRefresh();
    void onUDPReceive(const TUDPRcvRcd &ARxRcd);
    void onUDPTimeOut();
    void restoreLogin();
    void trimNavigation();
    void centreOnScreen();

    // frmMain_devlist.cpp
    void createDevList();
    void createRouterJoin();
    void IOTListBeforeClick(bool &aisDoClick);
    void IOTListClick(int ItemIndex, int Tag);
    void IOTListDisConnect(QObject *Sender);
    void IOTDevState(TIOTNETSTYLE AStyle, TIOTNETSTATE AState);
    void openSelectedDev();
    void bindSelectedDev(TZEL_IOTDev *dev);
    void openAddmini();
    void popAddminiAdd();
    void scheduleDevSave();
    // `report`: the user acted, so a failed write is shown.
    void saveDevs(bool report = false);
    void leaveDevicePage();

    // frmMain_panel.cpp
    static bool AnswersLastCMD(Byte CMD);
    bool isTouchMode() const;
    void bindCodecEvents();
    void bindPanelEvents();
    void IOTCtrlClick(QObject *Sender, int Index, int Tag, TIOTYPE AIOType);
    void IOTJogMode(int Index, bool isOn);
    void PopImgClick(QObject *Sender, quint16 AIndex);
    void outSwitch(int Index);
    void renameCtrl(int Index, TIOTYPE AIOType);
    void openPictureChooser(QObject *Sender);
    void pwmFrequencyDialog(int Index);
    void keepDevParam(const TDevParam &param);
    void openLightMenu();
    void showMenuLeftOf(QWidget *menu, const QWidget *anchor);
    void showModeButton(bool touch);
    void switchTouchMode();
    void sendNextRead(int doneKind);
    void showPanelAndRead();
    void setRegisters(int first, const TREGs &values);
    void applyName(TIOTYPE kind, int index, const TIOName &name, bool withLearned);
    void onSys_IO(Byte CMD, Byte x, Byte y, Byte z, Byte k, Byte M);
    void onSys_Save(Byte CMD);
    void onOut_One(Byte CMD, Byte N, bool isON);
    void onOut_All(Byte CMD, bool isON);
    void onOut_Bools(Byte CMD, const TBools &Bools);
    void onIn_All(Byte CMD, const TBools &Bools);
    void onPWM_Duty_One(Byte CMD, Byte N, Byte ADuty);
    void onPWM_All(Byte CMD, const TPWMs &APWMs);
    void onPWM_HZ_One(Byte CMD, Byte N, Word AHZ);
    void onREG_All(Byte CMD, const TREGs &AREGs);
    void onREG_One(Byte CMD, Byte N, float AREG);
    void onREG_Part(Byte CMD, Byte S, Byte N, const TREGs &AREGs);
    void onName_One(Byte CMD, TIOTYPE AIOType, Byte N, const TIOName &AName);
    void onName_Type(Byte CMD, TIOTYPE AIOType, const TIONames &ANames);
    void onName_All(Byte CMD, const TIONames &ANames);
    void onSys_Password(Byte CMD, bool isOk);
    void onSys_Name(Byte CMD, const QString &Name);
    void onData_Incompatible(Byte CMD);

    // frmMain_infrared.cpp
    void createInfraredTimers();
    void redButtonClick(int Index);
    void redEditClick(QObject *Sender, int Index);
    void onRed_Create(Byte CMD, Byte aN);
    void onRed_Study(Byte CMD, Byte aN, Byte aM);
    void onRed_Remove(Byte CMD, Byte aN, Byte aM);
    void tmr_RedTimer();
    void tmr_RedCloseTimer();

    // frmMain_tasks.cpp
    void createTaskList();
    void openTaskList(int Index);
    void popTaskAdd();
    void popTaskSetTime();
    void popTaskClose();
    void onTask_List(Byte CMD, Byte Count, const TTaskRcds &Tasks);
    void onTask_SetTime(Byte CMD, bool isOk, const QDateTime &Time);
    void onTask_Add(Byte CMD, Byte ID, const TTaskRcd &ATask);
    void onTask_State(Byte CMD, Byte N, TTASKSTATE State);

    // frmMain_ui.cpp
    // The window past its start-up cover: the pages, then FormCreate.
    void build();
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

    // frmMain_popups_ui.cpp
    void buildPopups();
    void buildPopTask();
    void buildPopTaskAdd();
    void buildPopPassword();
    void buildPopRegister();
    void buildPopDevInfo();
    void layoutDevInfo();
    void buildPopCloudDev();
    void buildPopReName();
    void buildPopFeedList();
    void buildPopRedStudy();
    void buildPopAddmini();
    void buildDevCtrlMenus();

    // frmMain_skin.cpp
    void dressSkin();
    void dressButtonFamilies();
    void selectTab(int tag);
    void applyLanguageColours(bool chinese);

    // frmMain_popups.cpp
    QWidget *popupOf(int n) const;
    void focusFirstBox(QWidget *popup);
    void slideFinished();
    void runPopTag(int tag);
    void popRename();
    void popClosePassword();
    void popRedStudy(Byte times);
    void popRedMenuRelearn();
    void popRedMenuRemove();
    void popRouterAdd();

    // frmMain_cloud.cpp
    using TCloudStep = std::function<void(const TCloudOutcome &)>;
    void createCloud();
    void startCloud();
    void stopCloud();
    void showCloudPages();
    // Runs one exchange at a time; `blocking` shows the loading overlay and
    // takes input away until it ends. The outcome's message is shown, then
    // `then` runs.
    void runCloud(bool blocking, const std::function<void(TCloudStep)> &operation,
                  TCloudStep then = {});
    bool cloudBusy() const;
    void UserPageClick(QObject *Sender);
    bool runCloudPopTag(int tag);
    void userPageShown();
    void showLoginPanel(bool show);
    void showLogin(const QString &account, const TUserReadData &data);
    void loginClick();
    void logOff();
    TUserInfoFields userInfoFields(const QString &prefix, const QStringList &keys) const;
    void syncToLocal();
    QList<TLocalTwin> localTwins() const;
    void sendAnonymousFeedback();
    void showMessagePage();
    void refreshMessages();
    void loadMessages();

    // frmMain_more.cpp
    void lockClick();
    void unlockScreenClick();
    void lockUnlockClick();
    void showPage(int tag);
    void retranslateUi();

    // frmMain_devsettings.cpp
    void devNameChange();
    void devPasswordChange();
    void devPictureChange();
    void devIOChange();
    void setGroupEnabled(const QList<QWidget *> &group, bool on);

    template<typename T>
    T *ctrl(const QString &name) const;
    QWidget *widget(const QString &name) const;

    TIniFile &FIni;
    QString FBroadcast;
    bool FBuilt = false;
    bool FDestroyed = false;

    Byte FNowMainPage = 1;
    Byte FLastMainPage = 1;

    // Long-lived objects.
    TPopImageList *PopImgLst = nullptr;
    std::unique_ptr<TZEL_GPIOAPI> GPIOAPI;
    TZEL_IOTUDP *IOTUDP = nullptr;
    TZEL_IOTTaskList *IOTTaskList = nullptr;
    QTimer *tmr_Red = nullptr;
    QTimer *tmr_RedClose = nullptr;
    // The task read from the add popup, waiting for the device clock.
    QTimer *tmr_TaskClock = nullptr;
    std::optional<TTaskRcd> FPendingTask;
    TZEL_IOTDevList *IOTDevList = nullptr;
    TZEL_IOTCtrlList *IOTCtrlList = nullptr;
    TAddRouter *AddRouter = nullptr;
    QPointer<TZEL_IOTDev> FBoundDev;
    bool FDevSavePending = false;

    // Containers and controls the handlers use often.
    QWidget *FContent = nullptr;
    QWidget *FDimmer = nullptr;
    QWidget *FLock = nullptr;
    QWidget *FSearching = nullptr;
    QWidget *FMsging = nullptr;
    TBusyIndicator *FSearchBusy = nullptr;
    TBusyIndicator *FMsgBusy = nullptr;
    TImageSwitch *FLangSwitch = nullptr;
    QLabel *FTitleInfo = nullptr;
    QList<QWidget *> FPages;
    QPropertyAnimation *FSlide = nullptr;
    QList<QWidget *> FPopups;
    QList<QWidget *> FDevIOGroup;
    QList<QWidget *> FDevRouterGroup;

    // Cloud services.
    TZEL_IOTJSONAPI *CloudAPI = nullptr;
    TUser *User = nullptr;
    TCloudDevices *CloudDevs = nullptr;
    TMessageLists *MsgLists = nullptr;
    TFeedList *FeedList = nullptr;
    bool FCloudBusy = false;
    bool FLoggedIn = false;
};

template<typename T>
T *Tfrm_Main::ctrl(const QString &name) const
{
    return findChild<T *>(name);
}
