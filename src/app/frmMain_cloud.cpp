// The cloud side of the main window: the account on the User page, the
// cloud devices popup and the two synchronisations, the Message page, the
// feedback conversation and the anonymous feedback of the More page. Every
// exchange is asynchronous; while one runs the window takes no input and the
// loading overlay shows, so a second one cannot start.

#include "frmMain.h"

#include "untCloudDevs.h"
#include "untFeedlist.h"
#include "untIni.h"
#include "untIOTDev.h"
#include "untIOTDevList.h"
#include "untLang.h"
#include "untNewsList.h"
#include "untShellTags.h"
#include "untShellUi.h"
#include "untSkin.h"
#include "untUser.h"
#include "zelIOTJSONAPI.h"

#include "Dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QUrl>

namespace {
// Given as the "tag" property of the register label, which has no tag of its own, so that
// UserPageClick can route it through the same switch as the page's buttons; as a case label beside
// the User* tags, its value has to differ from all of theirs.
constexpr int RegisterLinkTag = 10;

// Reports a left click on a control that has no click signal of its own.
class TClickFilter : public QObject
{
public:
    // The filter is parented to its target, so it is destroyed with the control and callers can
    // create it with a bare new and keep no pointer.
    TClickFilter(QObject *target, std::function<void()> onClick)
        : QObject(target), FOnClick(std::move(onClick))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the release of the left button counts as a click; the press and other buttons go on
        // to the control, and the release is consumed so the control does not also act on it.
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            FOnClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnClick;
};

// Only an outcome that carries a message raises a dialog; the silent auto login and message
// loading pass a default outcome and show nothing.
void showOutcome(const TCloudOutcome &outcome)
{
    if (outcome.message)
        dialogs().Message(*outcome.message);
}

// The order here is the order of the values showLogin puts into the boxes: nickname, email, name,
// tel, address, remark. The list is built once and shared.
const QStringList &infoBoxes()
{
    static const QStringList names = {
        QStringLiteral("edt_User_NickName"), QStringLiteral("edt_User_Email"),
        QStringLiteral("edt_User_UserName"), QStringLiteral("edt_User_Tel"),
        QStringLiteral("edt_User_Address"), QStringLiteral("edt_User_Remark")};
    return names;
}
} // namespace

// CloudAPI has to exist first: the user, device, message and feedback objects are all built on a
// reference to it. Everything is parented to the window.
void Tfrm_Main::createCloud()
{
    CloudAPI = new TZEL_IOTJSONAPI(FIni.CloudURL(), this);
    User = new TUser(*CloudAPI, this);
    CloudDevs = new TCloudDevices(*CloudAPI, popupOf(PopCloudDev), this);
    MsgLists = new TMessageLists(*CloudAPI, ctrl<QListWidget>(QStringLiteral("lst_Msg_Newslist")), this);
    FeedList = new TFeedList(*CloudAPI, ctrl<QListWidget>(QStringLiteral("lst_Pop_FeedList_Back")), this);

    // Each tag button on the User page becomes a route into UserPageClick, except the login
    // button, whose tag is handled by runCloudPopTag.
    const auto buttons = widget(QStringLiteral("rctngl_User_Back"))->findChildren<TTagButton *>();
    for (TTagButton *button : buttons) {
        if (button->objectName().startsWith(u"img_User_") && button->tag() != PopLogin)
            connect(button, &TTagButton::clicked, this, &Tfrm_Main::UserPageClick);
    }
    // The register label has no click signal, so a filter reports its clicks and the tag set here
    // tells UserPageClick what was clicked.
    QWidget *registerLink = widget(QStringLiteral("lbl_User_Login_Register"));
    registerLink->setProperty("tag", RegisterLinkTag);
    new TClickFilter(registerLink, [this, registerLink] { UserPageClick(registerLink); });
    new TClickFilter(widget(QStringLiteral("img_Msg_Title_Refresh")), [this] { refreshMessages(); });
    // Auto login needs the stored password, so turning it on also ticks "remember password";
    // turning it off leaves that box as it is.
    connect(ctrl<QCheckBox>(QStringLiteral("chk_User_Login_AutoLog")), &QCheckBox::toggled, this,
            [this](bool on) {
                if (on)
                    ctrl<QCheckBox>(QStringLiteral("chk_User_Login_RemPSS"))->setChecked(true);
            });
}

// Run once at start, before the stored auto login below.
void Tfrm_Main::startCloud()
{
    // Cloud devices reach the relay on the cloud server's host.
    IOTDevList->setCloudHost(QUrl(FIni.CloudURL()).host());
    // Device pictures are fetched through the same cloud API object as every other exchange.
    IOTDevList->setPictureFetcher([this](const QString &url, const QObject *context,
                                         TZEL_IOTDevList::TPictureDone done) {
        CloudAPI->URLBitmap(url, context, std::move(done));
    });
    // Feedback messages kept from the last run are put back in the list; stopCloud saves them
    // again.
    FeedList->AddStoredFeedMsgs(FIni.LoadedFeedMsgs());
    if (!FIni.LoadedLogin().AutoLog)
        return;
    // Non-blocking, so no overlay shows and the window stays usable, but the busy flag is still
    // set: any other cloud action is dropped until this login ends. The account and password are
    // read from the login boxes when it starts.
    runCloud(false, [this](TOutcomeDone done) {
        const QString account = ctrl<QLineEdit>(QStringLiteral("edt_User_Login_Account"))->text();
        User->Login(account, ctrl<QLineEdit>(QStringLiteral("edt_User_Login_Password"))->text(),
                    [this, account, done](const TCloudOutcome &outcome, const TUserReadData &data) {
            if (outcome.ok)
                showLogin(account, data);
            // Silent: nothing is shown either way.
            done({});
        });
    });
}

// Pairs with the restore in startCloud, so the feedback conversation outlives the session.
void Tfrm_Main::stopCloud()
{
    FIni.SaveFeedback(FeedList->CollectFeedMsgs());
}

void Tfrm_Main::showCloudPages()
{
    for (const QString &name : {QStringLiteral("img_Setting"), QStringLiteral("img_Info"),
                                QStringLiteral("Label58"), QStringLiteral("Label59"),
                                QStringLiteral("img_Pop_DevInfo_ACT")})
        widget(name)->show();
}

// Requests are not queued. While one exchange runs, any other is dropped. A blocking exchange also
// shows the overlay and disables the content. The finishing callback clears the flag first, so
// `then` may start another exchange. It re-enables the content only if the window is not locked,
// and it shows the outcome's message before `then` runs.
void Tfrm_Main::runCloud(bool blocking, const std::function<void(TOutcomeDone)> &operation,
                         TOutcomeDone then)
{
    if (FCloudBusy)
        return;
    FCloudBusy = true;
    if (blocking) {
        ShowLoadingOverlay(true);
        FContent->setEnabled(false);
    }
    operation([this, blocking, then](const TCloudOutcome &outcome) {
        FCloudBusy = false;
        if (blocking) {
            ShowLoadingOverlay(false);
            FContent->setEnabled(!isLocked());
        }
        showOutcome(outcome);
        if (then)
            then(outcome);
    });
}

bool Tfrm_Main::cloudBusy() const
{
    return FCloudBusy;
}

// The unread badge shows only when the count is above zero, and its label gets a leading blank, so
// 3 becomes " 3". The info boxes take the values in infoBoxes order.
void Tfrm_Main::showLogin(const QString &account, const TUserReadData &data)
{
    FLoggedIn = true;
    FTitleInfo->setText(account);
    LoadResImage(ctrl<QLabel>(QStringLiteral("img_MainSetting_LogState")), QStringLiteral("Log_ON"));
    const int unread = TUser::UnreadCount(data);
    widget(QStringLiteral("crcl_User_Feedlist_Count"))->setVisible(unread > 0);
    ctrl<QLabel>(QStringLiteral("lbl_User_Feedlist_Count"))->setText(QStringLiteral(" %1").arg(unread));
    ctrl<QLabel>(QStringLiteral("lbl_User_Account"))->setText(data.account);
    ctrl<QLabel>(QStringLiteral("lbl_User_LastTime"))->setText(UnixToDateStr(data.last_login_time));
    ctrl<QLabel>(QStringLiteral("lbl_User_LastIP"))->setText(data.last_login_ip);
    const QStringList values = {data.nickname, data.email, data.name, data.tel, data.address, data.remark};
    for (int i = 0; i < infoBoxes().size(); ++i)
        ctrl<QLineEdit>(infoBoxes().at(i))->setText(values.at(i));
}

// Both texts are copied before the request, so edits made while it runs change nothing that is
// sent.
void Tfrm_Main::loginClick()
{
    auto *account = ctrl<QLineEdit>(QStringLiteral("edt_User_Login_Account"));
    auto *password = ctrl<QLineEdit>(QStringLiteral("edt_User_Login_Password"));
    const QString name = account->text();
    const QString secret = password->text();
    runCloud(true, [this, name, secret](TOutcomeDone done) {
        User->Login(name, secret, [this, name, done](const TCloudOutcome &outcome,
                                                      const TUserReadData &data) {
            if (outcome.ok)
                showLogin(name, data);
            done(outcome);
        });
    }, [this, account, password](const TCloudOutcome &outcome) {
        // A failed login leaves the panel and both fields as they were, so the user can correct
        // them. A successful one hides the panel and clears the fields unless "remember password"
        // is ticked.
        if (!outcome.ok)
            return;
        showLoginPanel(false);
        if (!ctrl<QCheckBox>(QStringLiteral("chk_User_Login_RemPSS"))->isChecked()) {
            account->clear();
            password->clear();
        }
    });
}

// Nothing changes unless the question is confirmed. Both checkboxes and both fields are reset, so
// no later start logs in again from these boxes.
void Tfrm_Main::logOff()
{
    if (!dialogs().Question(QStringLiteral("Are you sure you want to log off?")))
        return;
    TUser::ClearLogin();
    FLoggedIn = false;
    LoadResImage(ctrl<QLabel>(QStringLiteral("img_MainSetting_LogState")), QStringLiteral("Log_OFF"));
    // The "not logged in" title follows the current language: Chinese text when it is LangCn,
    // English otherwise.
    FTitleInfo->setText(LangCurrent() == LangCn ? QStringLiteral("未登录") : QStringLiteral("Unlogged"));
    ctrl<QCheckBox>(QStringLiteral("chk_User_Login_AutoLog"))->setChecked(false);
    ctrl<QCheckBox>(QStringLiteral("chk_User_Login_RemPSS"))->setChecked(false);
    ctrl<QLineEdit>(QStringLiteral("edt_User_Login_Account"))->clear();
    ctrl<QLineEdit>(QStringLiteral("edt_User_Login_Password"))->clear();
    showLoginPanel(true);
}

void Tfrm_Main::userPageShown()
{
    // The login panel stays in front until a login succeeds, so that the
    // first visit can log in.
    showLoginPanel(!FLoggedIn);
}

void Tfrm_Main::showLoginPanel(bool show)
{
    // Sent to the back, the opaque panel would still show between the
    // account's fields; it goes out of sight instead.
    QWidget *panel = widget(QStringLiteral("rctngl_User_LoginBack"));
    panel->setVisible(show);
    if (show)
        panel->raise();
    else
        panel->lower();
}

// Each key is appended to the prefix, so "edt_User_" and "Email" read "edt_User_Email". The six
// keys are taken in the order TUserInfoFields is built from them.
TUserInfoFields Tfrm_Main::userInfoFields(const QString &prefix, const QStringList &keys) const
{
    QStringList v;
    for (const QString &key : keys)
        v.append(ctrl<QLineEdit>(prefix + key)->text());
    return {v.at(0), v.at(1), v.at(2), v.at(3), v.at(4), v.at(5)};
}

// Dispatches on the sender's "tag" property; a tag with no case does nothing.
void Tfrm_Main::UserPageClick(QObject *Sender)
{
    switch (Sender->property("tag").toInt()) {
    case UserNewPassword:
        ShowPopup(PopPassword);
        break;
    case UserNewInfo: {
        // These keys name the same six boxes as infoBoxes, in the same order, so what is sent
        // matches what showLogin filled in.
        const TUserInfoFields info = userInfoFields(
            QStringLiteral("edt_User_"),
            {QStringLiteral("NickName"), QStringLiteral("Email"), QStringLiteral("UserName"),
             QStringLiteral("Tel"), QStringLiteral("Address"), QStringLiteral("Remark")});
        runCloud(true, [this, info](TOutcomeDone done) { User->EditUserInfo(info, done); });
        break;
    }
    case UserFeedlist:
        // The feedback popup opens whether or not the load succeeded; only a successful load hides
        // the unread badge.
        runCloud(true, [this](TOutcomeDone done) { FeedList->LoadFeedList(done); },
                 [this](const TCloudOutcome &outcome) {
            if (outcome.ok)
                widget(QStringLiteral("crcl_User_Feedlist_Count"))->hide();
            ShowPopup(PopFeedList);
            ctrl<QLineEdit>(QStringLiteral("edt_Pop_FeedList_Text"))->setFocus();
        });
        break;
    case UserLogoff:
        logOff();
        break;
    case UserCloudDev:
        // The cloud devices popup opens only after a successful download, so it never shows a
        // stale or empty list from a failed one.
        runCloud(true, [this](TOutcomeDone done) { CloudDevs->DownloadCloudDevs(done); },
                 [this](const TCloudOutcome &outcome) {
            if (!outcome.ok)
                return;
            ShowPopup(PopCloudDev);
            CloudDevs->ShowCloudDevs();
        });
        break;
    case UserDown:
        syncToLocal();
        break;
    case UserUp:
        // The local device list is gathered when the exchange starts.
        runCloud(true, [this](TOutcomeDone done) { CloudDevs->SyncToCloud(localTwins(), done); });
        break;
    case RegisterLinkTag:
        ShowPopup(PopRegister);
        break;
    default:
        break;
    }
}

// On success the downloaded devices go into the local list, a delayed save is scheduled, and the
// outcome's message becomes the completion notice. The downloaded list is forgotten either way, so
// the cloud devices popup downloads again next time.
void Tfrm_Main::syncToLocal()
{
    runCloud(true, [this](TOutcomeDone done) {
        CloudDevs->DownloadCloudDevs([this, done](TCloudOutcome outcome) {
            if (outcome.ok) {
                IOTDevList->Down2local(CloudDevs->CloudDevs());
                scheduleDevSave();
                outcome.message = QStringLiteral("Synchronization is complete!");
            }
            CloudDevs->ForgetCloudDevs();
            done(outcome);
        });
    });
}

// Builds one entry per local device, in list order, with its MAC, name, password and picture.
QList<TLocalTwin> Tfrm_Main::localTwins() const
{
    QList<TLocalTwin> twins;
    for (int i = 0; i < IOTDevList->DevCount(); ++i) {
        const TZEL_IOTDev *dev = IOTDevList->FGetIOTDev(i);
        twins.append({dev->DevMACStr(), dev->DevNameStr(), dev->DevPasswordStr(),
                      dev->DevImg().toImage()});
    }
    return twins;
}

// Returns true for every tag handled here, even when nothing starts (no selected device, empty
// feedback, declined question); false leaves the tag to the caller.
bool Tfrm_Main::runCloudPopTag(int tag)
{
    switch (tag) {
    case PopLogin:
        loginClick();
        return true;
    case PopPasswordOK: {
        const auto text = [this](const char *name) {
            return ctrl<QLineEdit>(QLatin1String(name))->text();
        };
        const QString oldPwd = text("edt_PopPassword_OldPassword");
        const QString newPwd = text("edt_PopPassword_NewPassword");
        const QString retype = text("edt_PopPassword_Retype");
        runCloud(true, [this, oldPwd, newPwd, retype](TOutcomeDone done) {
            User->ChangeUserPassword(oldPwd, newPwd, retype, done);
        }, [this](const TCloudOutcome &outcome) {
            // Only a successful change closes the popup; after a failure the three boxes keep what
            // was typed.
            if (outcome.ok)
                popClosePassword();
        });
        return true;
    }
    case PopRegisterOK: {
        const QString account = ctrl<QLineEdit>(QStringLiteral("edt_Register_Account"))->text();
        const QString password = ctrl<QLineEdit>(QStringLiteral("edt_Register_Password"))->text();
        const QString retype = ctrl<QLineEdit>(QStringLiteral("edt_Register_Retype"))->text();
        // The register popup's boxes use the keys "Name" and "Addr" where the User page uses
        // "UserName" and "Address".
        const TUserInfoFields info = userInfoFields(
            QStringLiteral("edt_Register_"),
            {QStringLiteral("NickName"), QStringLiteral("Email"), QStringLiteral("Name"),
             QStringLiteral("Tel"), QStringLiteral("Addr"), QStringLiteral("Remark")});
        runCloud(true, [this, account, password, retype, info](TOutcomeDone done) {
            User->RegisterUser(account, password, retype, info, done);
        }, [this](const TCloudOutcome &outcome) {
            // The popup closes on `answered`, not on `ok`.
            if (outcome.answered)
                ClosePopup(PopRegister);
        });
        return true;
    }
    case PopDevActivation:
        // With no selected device, nothing is sent.
        if (TZEL_IOTDev *dev = IOTDevList->NowDev()) {
            const QString mac = dev->DevMACStr();
            runCloud(true, [this, mac](TOutcomeDone done) { CloudDevs->ActivateDevice(mac, done); });
        }
        return true;
    case PopCloudDevChange:
        runCloud(true, [this](TOutcomeDone done) { CloudDevs->ChangeCloudDev(done); });
        return true;
    case PopCloudDevRemove:
        if (dialogs().Question(QStringLiteral("Remove the device can be used to re-activate the "
                                              "remote control, determine to continue anyway?")))
            runCloud(true, [this](TOutcomeDone done) { CloudDevs->RemoveCloudDev(done); });
        return true;
    case PopCloudDevUpload:
        runCloud(true, [this](TOutcomeDone done) { CloudDevs->UploadCloudDevImg(done); });
        return true;
    case PopFeedSend: {
        auto *box = ctrl<QLineEdit>(QStringLiteral("edt_Pop_FeedList_Text"));
        const QString text = box->text();
        if (text.isEmpty())
            return true;
        // The box is cleared when the exchange ends, whatever its outcome.
        runCloud(true, [this, text](TOutcomeDone done) { FeedList->SendFeedback(text, done); },
                 [box](const TCloudOutcome &) { box->clear(); });
        return true;
    }
    default:
        return false;
    }
}

void Tfrm_Main::sendAnonymousFeedback()
{
    const QString msg = ctrl<QPlainTextEdit>(QStringLiteral("mmo_More_Msg"))->toPlainText();
    const QString contact = ctrl<QLineEdit>(QStringLiteral("edt_More_Contact"))->text();
    // The window title is sent as the sender's system description.
    const QString system = windowTitle();
    runCloud(true, [this, msg, contact, system](TOutcomeDone done) {
        TFeedList::SendAnonymousFeedback(*CloudAPI, msg, contact, system, done);
    });
}

// Messages load only on the first visit; later visits keep the loaded list until refreshMessages
// reloads it.
void Tfrm_Main::showMessagePage()
{
    if (MsgLists->Loaded())
        return;
    loadMessages();
}

void Tfrm_Main::refreshMessages()
{
    // The refresh icon is set back to its normal image before the reload.
    LoadResImage(ctrl<QLabel>(QStringLiteral("img_Msg_Title_Refresh")), QStringLiteral("Refresh_N"));
    loadMessages();
}

void Tfrm_Main::loadMessages()
{
    runCloud(true, [this](TOutcomeDone done) {
        // The message load reports no outcome of its own, so a default one is passed on and no
        // dialog follows.
        MsgLists->LoadMessageLists([done] { done({}); });
    });
}
