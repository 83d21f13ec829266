#pragma once
// The cloud login of the program's one user: the local limits of account and
// password, the login state (LoginAccount/LoginPassword of untPublic and the
// user id) and the account operations. Every operation is asynchronous and
// ends in one call of its continuation; the window shows `message` when set.

#include "zelIOTJSONAPI.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

struct TCloudOutcome {
    // The operation's result as the caller uses it.
    bool ok = false;
    // The exchange completed (a refusal included); false after a raised error.
    bool answered = false;
    // English text for a message box; nullopt shows nothing.
    std::optional<QString> message;
};
using TOutcomeDone = std::function<void(const TCloudOutcome &)>;

class TUser : public QObject
{
    Q_OBJECT

public:
    explicit TUser(TZEL_IOTJSONAPI &api, QObject *parent = nullptr);

    // 1 to 8 bytes in UTF-8: what the 8-byte login fields can hold.
    static bool FitsLoginField(const QString &text);
    // Every account operation runs with whatever the login state holds.
    static bool IsLoggedIn() { return true; }
    static QString LoginAccountText();
    static QString LoginPasswordText();
    // Zero-fills both fields and copies the texts' UTF-8 bytes in.
    static void WriteLogin(const QString &account, const QString &password);
    static void ClearLogin();
    QString LoginUserId() const { return FUserId; }

    // On success `data` is the login reply's record.
    using TLoginDone = std::function<void(const TCloudOutcome &, const TUserReadData &data)>;
    void Login(const QString &account, const QString &password, TLoginDone done);
    void RegisterUser(const QString &account, const QString &password, const QString &retype,
                      const TUserInfoFields &info, TOutcomeDone done);
    void EditUserInfo(const TUserInfoFields &info, TOutcomeDone done);
    void ChangeUserPassword(const QString &oldPassword, const QString &newPassword,
                            const QString &retype, TOutcomeDone done);

    // The unread count of a login reply; 0 when it is not a positive number.
    static int UnreadCount(const TUserReadData &data);

private:
    TZEL_IOTJSONAPI &FApi;
    QString FUserId;
};

// What a reply with data-free status means for most account and device
// operations: "0" shows `info`, "1" shows `okText`, anything else nothing.
TCloudOutcome ReplyOutcome(const TCloudResult<TJSInfoReturn> &result, const QString &okText);
