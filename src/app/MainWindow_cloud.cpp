// The cloud side of the main window: the account on the User page, the
// cloud devices popup and the two synchronisations, the Message page, the
// feedback conversation and the anonymous feedback of the More page. Every
// exchange is asynchronous; while one runs the window takes no input and the
// loading overlay shows, so a second one cannot start.

#include "MainWindow.h"

#include "AccountDevices.h"
#include "ClickTags.h"
#include "CloudClient.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "FeedbackConversation.h"
#include "Language.h"
#include "MessageList.h"
#include "SettingsFile.h"
#include "ShellUi.h"
#include "Skin.h"
#include "TagButton.h"
#include "UserAccount.h"

#include "Dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QUrl>

namespace {
// The register link is not a TagButton. It is given this value as its tag property so that
// onUserPageClicked's switch can route it, and the value must stay distinct from the User tags
// handled in that switch.
constexpr int RegisterLinkTag = 10;

// Reports a left click on a control that has no click signal of its own.
class ClickFilter : public QObject
{
public:
    // Parented to the target, so the filter is destroyed together with it.
    ClickFilter(QObject *target, std::function<void()> onClick)
        : QObject(target), m_onClick(std::move(onClick))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only a left button release counts, and it is consumed, so the target never sees that
        // release. All other events pass through unchanged.
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_onClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

// An outcome without a message shows nothing, which is how silent operations stay quiet.
void showOutcome(const CloudOutcome &outcome)
{
    if (outcome.message)
        dialogs().message(*outcome.message);
}

// The order must match the ProfileFields members, because profileFields reads positions 0 to 5 and
// showLogin fills the boxes from a list in the same order.
const QStringList &infoBoxes()
{
    static const QStringList names = {
        QStringLiteral("profileNicknameEdit"), QStringLiteral("profileEmailEdit"),
        QStringLiteral("profileNameEdit"), QStringLiteral("profilePhoneEdit"),
        QStringLiteral("profileAddressEdit"), QStringLiteral("profileRemarkEdit")};
    return names;
}
} // namespace

// Needs the popups and pages already built, since the cloud devices popup, the message list and
// the feedback list are looked up here. The client is created first because every other cloud
// object takes a reference to it.
void MainWindow::createCloud()
{
    m_cloudClient = new CloudClient(m_settings.cloudUrl(), this);
    m_userAccount = new UserAccount(*m_cloudClient, this);
    m_accountDevices = new AccountDevices(*m_cloudClient, popup(PopupCloudDevices), this);
    m_messageList = new MessageList(*m_cloudClient, named<QListWidget>(QStringLiteral("messageList")), this);
    m_feedback = new FeedbackConversation(*m_cloudClient, named<QListWidget>(QStringLiteral("feedbackList")), this);
    connectCloudSettings();

    // Every button of the user page but the login button, which has its own handler.
    const auto buttons = namedWidget(QStringLiteral("userPage"))->findChildren<TagButton *>();
    for (TagButton *button : buttons) {
        if (button->tag() != PopLogin)
            connect(button, &TagButton::clicked, this, &MainWindow::onUserPageClicked);
    }
    QWidget *registerLink = namedWidget(QStringLiteral("registerLink"));
    registerLink->setProperty("tag", RegisterLinkTag);
    // The link itself is passed as the sender, so its tag property selects the register case.
    new ClickFilter(registerLink, [this, registerLink] { onUserPageClicked(registerLink); });
    new ClickFilter(namedWidget(QStringLiteral("messageRefreshButton")), [this] { refreshMessages(); });
    // Checking auto-login also checks remember-password. Unchecking it leaves remember-password as
    // it was.
    connect(named<QCheckBox>(QStringLiteral("autoLoginCheck")), &QCheckBox::toggled, this,
            [this](bool on) {
                if (on)
                    named<QCheckBox>(QStringLiteral("rememberPasswordCheck"))->setChecked(true);
            });
}

// The stored feedback is restored before any login. The automatic login then runs only when the
// remembered login asks for it.
void MainWindow::startCloud()
{
    // Cloud devices reach the relay on the cloud server's host.
    m_deviceList->setCloudServer(m_settings.cloudUrl());
    m_deviceList->setPictureFetcher([this](const QString &url, const QObject *context,
                                         DeviceListView::PictureCallback done) {
        m_cloudClient->fetchPicture(url, context, std::move(done));
    });
    m_feedback->restore(m_settings.feedbackMessages());
    if (!m_settings.rememberedLogin().autoLogin)
        return;
    // Silent but not unseen: the title says that a login is under way.
    const QString title = m_titleLabel->text();
    m_titleLabel->setText(Language::translate(QStringLiteral("Logging in...")));
    // Non-blocking, so there is no overlay and the content stays enabled. m_cloudBusy is still
    // set, so a click meanwhile gets the "under way" message. The login uses whatever the login
    // edits hold at this moment.
    runCloud(false, [this, title](OutcomeCallback done) {
        const QString account = named<QLineEdit>(QStringLiteral("loginAccountEdit"))->text();
        m_userAccount->logIn(account, named<QLineEdit>(QStringLiteral("loginPasswordEdit"))->text(),
                    [this, account, title, done](const CloudOutcome &outcome, const UserProfile &data) {
            if (outcome.ok)
                showLogin(account, data);
            else
                m_titleLabel->setText(title);
            // Silent: no message either way.
            done({});
        });
    });
}

void MainWindow::stopCloud()
{
    // Counterpart of the restore in startCloud.
    m_settings.saveFeedback(m_feedback->messages());
}

void MainWindow::connectCloudSettings()
{
    auto *url = named<QLineEdit>(QStringLiteral("cloudUrlEdit"));
    url->setText(m_settings.cloudUrl());
    // The address is checked and applied when editing finishes, not on every keystroke.
    connect(url, &QLineEdit::editingFinished, this, [this] { applyCloudUrl(); });
    connect(named<QCheckBox>(QStringLiteral("cloudPagesCheck")), &QCheckBox::toggled, this, [this](bool on) {
        // A failed save is reported, but the pages are switched anyway.
        if (!m_settings.saveCloudPages(on))
            dialogs().message(QStringLiteral("Failed to save the settings!"));
        showCloudPages(on);
    });
}

// Returns false only for an address that is not a web address; in that case the edit is reset to
// the saved one. An unchanged address, or m_destroyed being set, returns true without doing
// anything. A failed save still applies the address to the client and the device list for this
// session.
bool MainWindow::applyCloudUrl()
{
    auto *edit = named<QLineEdit>(QStringLiteral("cloudUrlEdit"));
    const QString url = edit->text().trimmed();
    if (m_destroyed || url == m_settings.cloudUrl())
        return true;
    if (!Cloud::isWebAddress(url)) {
        edit->setText(m_settings.cloudUrl());
        dialogs().message(QStringLiteral("The cloud server address is an http:// or https:// address with a "
                                         "host, such as http://cloud.example.org:8080."));
        return false;
    }
    if (!m_settings.saveCloudUrl(url))
        dialogs().message(QStringLiteral("Failed to save the settings!"));
    m_cloudClient->setBaseUrl(url);
    m_deviceList->setCloudServer(url);
    return true;
}

void MainWindow::testCloudConnection()
{
    // Applied first so that the test targets the address just typed. An invalid address stops
    // here.
    if (!applyCloudUrl())
        return;
    runCloud(true, [this](OutcomeCallback done) {
        // Any reply, a refusal included, means the server answers.
        m_cloudClient->fetchProducts([this, done](const CloudResult<ProductListReply> &result) {
            // Only a request that never completed counts as a failure.
            if (!result.completed)
                return done({false, false, Cloud::failureText(QStringLiteral("Connection test failed"), result.error)});
            done({true, true, Language::translate(QStringLiteral("The cloud server at %1 answers."))
                                  .arg(m_cloudClient->baseUrl())});
        });
    });
}

// The busy flag is cleared before `then` runs, so `then` may start another exchange, as
// syncToCloud does. A blocking run re-enables the content only if the screen is not locked.
void MainWindow::runCloud(bool blocking, const std::function<void(OutcomeCallback)> &operation,
                         OutcomeCallback then)
{
    // Only the automatic login at start-up runs without taking the input
    // away; a click meanwhile is told why it does nothing.
    if (m_cloudBusy) {
        dialogs().message(QStringLiteral("A login is under way. Please try again in a moment."));
        return;
    }
    m_cloudBusy = true;
    if (blocking) {
        showLoadingOverlay(true);
        m_content->setEnabled(false);
    }
    operation([this, blocking, then](const CloudOutcome &outcome) {
        m_cloudBusy = false;
        if (blocking) {
            showLoadingOverlay(false);
            m_content->setEnabled(!isScreenLocked());
        }
        showOutcome(outcome);
        if (then)
            then(outcome);
    });
}

bool MainWindow::cloudBusy() const
{
    return m_cloudBusy;
}

void MainWindow::showLogin(const QString &account, const UserProfile &data)
{
    m_loggedIn = true;
    m_titleLabel->setText(account);
    Skin::showPicture(named<QLabel>(QStringLiteral("loginStatePicture")), QStringLiteral("Log_ON"));
    // The badge shows only for a positive count. Its label gets a leading space.
    const int unread = UserAccount::unreadCount(data);
    namedWidget(QStringLiteral("feedbackBadge"))->setVisible(unread > 0);
    named<QLabel>(QStringLiteral("feedbackBadgeLabel"))->setText(QStringLiteral(" %1").arg(unread));
    named<QLabel>(QStringLiteral("accountNameLabel"))->setText(data.account);
    named<QLabel>(QStringLiteral("lastLoginTimeLabel"))->setText(unixSecondsText(data.lastLoginTime));
    named<QLabel>(QStringLiteral("lastLoginIPLabel"))->setText(data.lastLoginIP);
    // Same order as infoBoxes.
    const QStringList values = {data.nickname, data.email, data.name, data.phone, data.address, data.remark};
    for (int i = 0; i < infoBoxes().size(); ++i)
        named<QLineEdit>(infoBoxes().at(i))->setText(values.at(i));
}

void MainWindow::logIn()
{
    auto *account = named<QLineEdit>(QStringLiteral("loginAccountEdit"));
    auto *password = named<QLineEdit>(QStringLiteral("loginPasswordEdit"));
    // The texts are read now, before the asynchronous call.
    const QString name = account->text();
    const QString secret = password->text();
    runCloud(true, [this, name, secret](OutcomeCallback done) {
        m_userAccount->logIn(name, secret, [this, name, done](const CloudOutcome &outcome,
                                                      const UserProfile &data) {
            if (outcome.ok)
                showLogin(name, data);
            done(outcome);
        });
    }, [this, account, password](const CloudOutcome &outcome) {
        // After a successful login, the panel hides. The edits are cleared unless
        // remember-password is checked.
        if (!outcome.ok)
            return;
        showLoginPanel(false);
        if (!named<QCheckBox>(QStringLiteral("rememberPasswordCheck"))->isChecked()) {
            account->clear();
            password->clear();
        }
    });
}

void MainWindow::logOut()
{
    if (!dialogs().question(QStringLiteral("Are you sure you want to log off?")))
        return;
    // Both checks are cleared, so no later start-up logs in automatically.
    UserAccount::clearLogin();
    m_loggedIn = false;
    Skin::showPicture(named<QLabel>(QStringLiteral("loginStatePicture")), QStringLiteral("Log_OFF"));
    m_titleLabel->setText(Language::current() == Language::Chinese ? QStringLiteral("未登录") : QStringLiteral("Unlogged"));
    named<QCheckBox>(QStringLiteral("autoLoginCheck"))->setChecked(false);
    named<QCheckBox>(QStringLiteral("rememberPasswordCheck"))->setChecked(false);
    named<QLineEdit>(QStringLiteral("loginAccountEdit"))->clear();
    named<QLineEdit>(QStringLiteral("loginPasswordEdit"))->clear();
    showLoginPanel(true);
}

void MainWindow::userPageShown()
{
    // The login panel stays in front until a login succeeds, so that the
    // first visit can log in.
    showLoginPanel(!m_loggedIn);
}

void MainWindow::showLoginPanel(bool show)
{
    // Sent to the back, the opaque panel would still show between the
    // account's fields; it goes out of sight instead.
    QWidget *panel = namedWidget(QStringLiteral("loginPanel"));
    panel->setVisible(show);
    if (show)
        panel->raise();
    else
        panel->lower();
}

// Reads positions 0 to 5, so the list must name at least six edits. Both callers pass exactly six.
ProfileFields MainWindow::profileFields(const QStringList &edits) const
{
    QStringList v;
    for (const QString &edit : edits)
        v.append(named<QLineEdit>(edit)->text());
    return {v.at(0), v.at(1), v.at(2), v.at(3), v.at(4), v.at(5)};
}

void MainWindow::onUserPageClicked(QObject *sender)
{
    switch (sender->property("tag").toInt()) {
    case UserChangePassword:
        showPopup(PopupPassword);
        break;
    case UserChangeProfile: {
        const ProfileFields info = profileFields(infoBoxes());
        runCloud(true, [this, info](OutcomeCallback done) { m_userAccount->editProfile(info, done); });
        break;
    }
    case UserFeedback:
        // The popup opens even when loading the replies failed. The badge is hidden only on
        // success.
        runCloud(true, [this](OutcomeCallback done) { m_feedback->loadReplies(done); },
                 [this](const CloudOutcome &outcome) {
            if (outcome.ok)
                namedWidget(QStringLiteral("feedbackBadge"))->hide();
            showPopup(PopupFeedback);
            named<QLineEdit>(QStringLiteral("feedbackEdit"))->setFocus();
        });
        break;
    case UserLogOut:
        logOut();
        break;
    case UserCloudDevices:
        // The popup opens only after a successful download.
        runCloud(true, [this](OutcomeCallback done) { m_accountDevices->download(QStringLiteral("Loading the cloud devices failed"), done); },
                 [this](const CloudOutcome &outcome) {
            if (!outcome.ok)
                return;
            showPopup(PopupCloudDevices);
            m_accountDevices->showList();
        });
        break;
    case UserSyncToLocal:
        syncToLocal();
        break;
    case UserSyncToCloud:
        syncToCloud();
        break;
    case RegisterLinkTag: {
        // A new registration starts from empty boxes.
        const auto boxes = popup(PopupRegister)->findChildren<QLineEdit *>();
        for (QLineEdit *box : boxes)
            box->clear();
        showPopup(PopupRegister);
        break;
    }
    default:
        break;
    }
}

void MainWindow::syncToLocal()
{
    runCloud(true, [this](OutcomeCallback done) {
        // On success, the downloaded devices are merged into the local list, a save is scheduled,
        // and the message is replaced. The downloaded list is forgotten whatever the outcome.
        m_accountDevices->download(QStringLiteral("Synchronization failed"), [this, done](CloudOutcome outcome) {
            if (outcome.ok) {
                m_deviceList->mergeAccountDevices(m_accountDevices->devices());
                scheduleDeviceSave();
                outcome.message = QStringLiteral("Synchronization is complete!");
            }
            m_accountDevices->forgetDevices();
            done(outcome);
        });
    });
}

// Download, ask once what will change, then send it.
void MainWindow::syncToCloud()
{
    // Two exchanges: the push starts inside the first one's `then`, after the busy flag has
    // cleared. An empty plan or a declined question ends it without a push.
    runCloud(true, [this](OutcomeCallback done) {
        m_accountDevices->download(QStringLiteral("Synchronization failed"), done);
    }, [this](const CloudOutcome &downloaded) {
        if (!downloaded.ok)
            return;
        const SyncPlan plan = m_accountDevices->planSync(localDevices());
        if (plan.isEmpty())
            return dialogs().message(QStringLiteral("Synchronization is complete!"));
        if (!dialogs().question(AccountDevices::syncQuestion(plan)))
            return;
        runCloud(true, [this, plan](OutcomeCallback done) { m_accountDevices->pushSync(plan, done); });
    });
}

QList<LocalDevice> MainWindow::localDevices() const
{
    // One entry per list row, in list order. A row with a sealed password sends no password, and a
    // row without a custom picture sends a null image.
    QList<LocalDevice> twins;
    for (int i = 0; i < m_deviceList->count(); ++i) {
        const DeviceRow *dev = m_deviceList->row(i);
        const QString password = dev->sealedPassword().isEmpty() ? dev->password() : QString();
        const QImage picture = dev->hasCustomPicture() ? dev->picture().toImage() : QImage();
        twins.append({dev->macText(), dev->name(), password, picture});
    }
    return twins;
}

// Returns true for every tag handled here, even when nothing is started. For other tags it returns
// false, so the caller can route the tag elsewhere.
bool MainWindow::runCloudPopupTag(int tag)
{
    switch (tag) {
    case PopLogin:
        logIn();
        return true;
    case PopPasswordOk: {
        const auto text = [this](const char *name) {
            return named<QLineEdit>(QLatin1String(name))->text();
        };
        const QString oldPwd = text("accountOldPasswordEdit");
        const QString newPwd = text("accountNewPasswordEdit");
        const QString retype = text("accountRetypePasswordEdit");
        runCloud(true, [this, oldPwd, newPwd, retype](OutcomeCallback done) {
            m_userAccount->changePassword(oldPwd, newPwd, retype, done);
        }, [this](const CloudOutcome &outcome) {
            if (outcome.ok)
                closePasswordPopup();
        });
        return true;
    }
    case PopRegisterOk: {
        const QString account = named<QLineEdit>(QStringLiteral("registerAccountEdit"))->text();
        const QString password = named<QLineEdit>(QStringLiteral("registerPasswordEdit"))->text();
        const QString retype = named<QLineEdit>(QStringLiteral("registerRetypeEdit"))->text();
        const ProfileFields info = profileFields(
            {QStringLiteral("registerNicknameEdit"), QStringLiteral("registerEmailEdit"),
             QStringLiteral("registerNameEdit"), QStringLiteral("registerPhoneEdit"),
             QStringLiteral("registerAddressEdit"), QStringLiteral("registerRemarkEdit")});
        runCloud(true, [this, account, password, retype, info](OutcomeCallback done) {
            m_userAccount->registerUser(account, password, retype, info, done);
        }, [this](const CloudOutcome &outcome) {
            // Closes on any answer from the server, a refusal included, not only on success.
            if (outcome.answered)
                closePopup(PopupRegister);
        });
        return true;
    }
    case PopDeviceActivation:
        // Without a selected row, nothing is sent, but the tag still counts as handled.
        if (DeviceRow *dev = m_deviceList->selectedRow()) {
            const QString mac = dev->macText();
            const QString devicePassword = dev->password();
            runCloud(true, [this, mac, devicePassword](OutcomeCallback done) {
                m_accountDevices->activate(mac, devicePassword, done);
            });
        }
        return true;
    case PopCloudDeviceChange:
        runCloud(true, [this](OutcomeCallback done) { m_accountDevices->saveSelected(done); });
        return true;
    case PopCloudDeviceRemove:
        if (dialogs().question(QStringLiteral("Remove the device can be used to re-activate the "
                                              "remote control, determine to continue anyway?")))
            runCloud(true, [this](OutcomeCallback done) { m_accountDevices->removeSelected(done); });
        return true;
    case PopCloudDeviceUpload:
        runCloud(true, [this](OutcomeCallback done) { m_accountDevices->uploadSelectedPicture(done); });
        return true;
    case PopFeedbackSend: {
        auto *box = named<QLineEdit>(QStringLiteral("feedbackEdit"));
        const QString text = box->text();
        // Empty text sends nothing.
        if (text.isEmpty())
            return true;
        // The text stays in the box until it was sent.
        runCloud(true, [this, text](OutcomeCallback done) { m_feedback->send(text, done); },
                 [box](const CloudOutcome &outcome) {
            if (outcome.ok)
                box->clear();
        });
        return true;
    }
    default:
        return false;
    }
}

void MainWindow::sendAnonymousFeedback()
{
    const QString msg = named<QPlainTextEdit>(QStringLiteral("anonymousFeedbackEdit"))->toPlainText();
    const QString contact = named<QLineEdit>(QStringLiteral("contactEdit"))->text();
    // The window title is sent as the system text.
    const QString system = windowTitle();
    runCloud(true, [this, msg, contact, system](OutcomeCallback done) {
        FeedbackConversation::sendAnonymous(*m_cloudClient, msg, contact, system, done);
    });
}

void MainWindow::showMessagePage()
{
    // Loads only while the list is not yet loaded. Later visits keep what is shown until a
    // refresh.
    if (m_messageList->isLoaded())
        return;
    loadMessages();
}

void MainWindow::refreshMessages()
{
    // The button's normal picture is set back before reloading.
    Skin::showPicture(named<QLabel>(QStringLiteral("messageRefreshButton")), QStringLiteral("Refresh_N"));
    loadMessages();
}

void MainWindow::loadMessages()
{
    runCloud(true, [this](OutcomeCallback done) {
        m_messageList->reload(done);
    });
}
