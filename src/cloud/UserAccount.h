#pragma once
// The cloud login of the program's one user: the local limits of account and
// password, the login state (CloudLogin::account and CloudLogin::password, and the
// user id) and the account operations. Every operation is asynchronous and
// ends in one call of its continuation; the window shows `message` when set.

#include "CloudClient.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

struct CloudOutcome {
    // The operation's result as the caller uses it.
    bool ok = false;
    // The exchange completed (a refusal included); false after a raised error.
    bool answered = false;
    // English text for a message box; nullopt shows nothing.
    std::optional<QString> message;
};
using OutcomeCallback = std::function<void(const CloudOutcome &)>;

class UserAccount : public QObject
{
    Q_OBJECT

public:
    explicit UserAccount(CloudClient &api, QObject *parent = nullptr);

    // 1 to 8 bytes in UTF-8: what the 8-byte login fields can hold.
    static bool fitsLoginField(const QString &text);
    // Every account operation runs with whatever the login state holds.
    static bool isLoggedIn() { return true; }
    static QString loginAccount();
    static QString loginPassword();
    // Zero-fills both fields and copies the texts' UTF-8 bytes in.
    static void setLogin(const QString &account, const QString &password);
    static void clearLogin();
    QString userId() const { return m_userId; }

    // On success `data` is the login reply's record.
    using LoginCallback = std::function<void(const CloudOutcome &, const UserProfile &data)>;
    void logIn(const QString &account, const QString &password, LoginCallback done);
    void registerUser(const QString &account, const QString &password, const QString &retype,
                      const ProfileFields &info, OutcomeCallback done);
    void editProfile(const ProfileFields &info, OutcomeCallback done);
    void changePassword(const QString &oldPassword, const QString &newPassword,
                            const QString &retype, OutcomeCallback done);

    // The unread count of a login reply; 0 when it is not a positive number.
    static int unreadCount(const UserProfile &data);

private:
    CloudClient &m_client;
    QString m_userId;
};

// The message for an exchange that failed or was refused, in the current
// language: a failure says what failed and why in one sentence; a refusal
// shows the server's `info` as it stands, or says that no reason was given.
// `what` names the failure in English ("Login failed").
QString failureMessage(const QString &what, bool completed, const QString &error, const QString &info);
template <typename TRecord>
QString failureMessage(const CloudResult<TRecord> &result, const QString &what)
{
    return failureMessage(what, result.completed, result.error, result.record.info);
}

// What a reply with data-free status means for most account and device
// operations: a failure or "0" shows failureMessage, "1" shows `okText`,
// anything else nothing.
CloudOutcome outcomeOf(const CloudResult<StatusReply> &result, const QString &what, const QString &okText);
