/*
 * Holds the cloud login of the program's single user and runs its account operations. Each
 * operation first checks lengths and retyped passwords locally, and if a check fails it answers
 * through `local` without sending a request. Otherwise it calls the API and turns the reply into a
 * TCloudOutcome, mostly through ReplyOutcome. The login lives in zero-filled buffers. Login and a
 * successful password change write them, and EditUserInfo and ChangeUserPassword read them back
 * with fieldText, together with the user id that Login stores.
 */
#include "untUser.h"

#include "untPublic.h"

#include <algorithm>

namespace {
const QString AccountLength = QStringLiteral("Account length requires 1 to 8 bytes!");
const QString PasswordLength = QStringLiteral("Password length requires 1 to 8 bytes!");
const QString Mismatch = QStringLiteral("Two different password!");

// Used for a check that fails before any request: the outcome is neither ok nor answered, and it
// carries the text to show.
TCloudOutcome local(const QString &message)
{
    return {false, false, message};
}

// The zero-filled field up to its first zero byte.
QString fieldText(const TAccountBuf &field)
{
    // When there is no zero byte the buffer is full, and every byte of it belongs to the text.
    const auto end = std::find(field.begin(), field.end(), Byte(0));
    return UTF8BufToStr(bytesOf(field).first(qsizetype(end - field.begin())));
}
} // namespace

TCloudOutcome ReplyOutcome(const TCloudResult<TJSInfoReturn> &result, const QString &okText)
{
    TCloudOutcome out;
    out.answered = result.done;
    if (!result.done)
        return out;
    if (result.rec.status == u"0")
        out.message = result.rec.info;
    else if (result.rec.status == u"1") {
        out.ok = true;
        out.message = okText;
    }
    return out;
}

TUser::TUser(TZEL_IOTJSONAPI &api, QObject *parent) : QObject(parent), FApi(api) {}

bool TUser::FitsLoginField(const QString &text)
{
    // The length is counted in UTF-8 bytes, not characters. "äbc" is 4 bytes and fits; five "ä"
    // make 10 bytes and do not.
    const qsizetype n = StrToUTF8Bytes(text).size();
    return n >= 1 && n <= qsizetype(TAccountBuf{}.size());
}

QString TUser::LoginAccountText()
{
    return fieldText(LoginAccount);
}

QString TUser::LoginPasswordText()
{
    return fieldText(LoginPassword);
}

void TUser::WriteLogin(const QString &account, const QString &password)
{
    const auto fill = [](TAccountBuf &buf, const QByteArray &text) {
        buf.fill(0);
        // At most the buffer's size is copied, so longer text is cut. The zero fill ends shorter
        // text with zero bytes.
        std::copy_n(text.constData(), std::min<qsizetype>(text.size(), qsizetype(buf.size())),
                    buf.begin());
    };
    fill(LoginAccount, StrToUTF8Bytes(account));
    fill(LoginPassword, StrToUTF8Bytes(password));
}

void TUser::ClearLogin()
{
    LoginAccount.fill(0);
    LoginPassword.fill(0);
}

int TUser::UnreadCount(const TUserReadData &data)
{
    bool ok = false;
    // "7" gives 7, while "-2", "" or "3a" give 0.
    const int count = data.feedbackcount.toInt(&ok, 10);
    return ok && count > 0 ? count : 0;
}

void TUser::Login(const QString &account, const QString &password, TLoginDone done)
{
    // The empty check runs before the length checks, so empty input gets its own message rather
    // than the length message.
    if (account.isEmpty() || password.isEmpty())
        return done(local(QStringLiteral("account or password not correct")), {});
    if (!FitsLoginField(account))
        return done(local(AccountLength), {});
    if (!FitsLoginField(password))
        return done(local(PasswordLength), {});
    FApi.UserLogin(account, password,
                   [this, account, password, done](const TCloudResult<TUserRead> &result) {
        TCloudOutcome out;
        out.answered = result.done;
        if (!result.done)
            return done(out, {});
        // Only "0" counts as a refusal here; any other status is taken as a login.
        if (result.rec.status == u"0") {
            out.message = result.rec.info;
            return done(out, {});
        }
        out.ok = true;
        // The id and both fields change only after an accepted login, so a refused or failed one
        // leaves the previous login in place.
        FUserId = result.rec.data.id;
        WriteLogin(account, password);
        done(out, result.rec.data);
    });
}

void TUser::RegisterUser(const QString &account, const QString &password, const QString &retype,
                         const TUserInfoFields &info, TOutcomeDone done)
{
    if (!FitsLoginField(account))
        return done(local(QStringLiteral("Account length requires 1 to 8 bytes")));
    if (!FitsLoginField(password))
        return done(local(PasswordLength));
    if (password != retype)
        return done(local(Mismatch));
    FApi.UserRegister(account, password, info,
                      [done](const TCloudResult<TJSInfoReturn> &result) {
        done(ReplyOutcome(result, QStringLiteral("Register ok!")));
    });
}

void TUser::EditUserInfo(const TUserInfoFields &info, TOutcomeDone done)
{
    // There are no local checks. It sends whatever the login fields and the stored id hold, which
    // is empty text if no login has happened yet.
    FApi.UserEdit(LoginAccountText(), LoginPasswordText(), FUserId, info,
                  [done](const TCloudResult<TJSInfoReturn> &result) {
        done(ReplyOutcome(result, QStringLiteral("User information change ok!")));
    });
}

void TUser::ChangeUserPassword(const QString &oldPassword, const QString &newPassword,
                               const QString &retype, TOutcomeDone done)
{
    // The old password is not checked locally; the server judges it.
    if (!FitsLoginField(newPassword) || !FitsLoginField(retype))
        return done(local(PasswordLength));
    if (newPassword != retype)
        return done(local(Mismatch));
    FApi.UserChangePassword(LoginAccountText(), oldPassword, FUserId, newPassword,
                            [done, newPassword](const TCloudResult<TJSInfoReturn> &result) {
        const TCloudOutcome out = ReplyOutcome(result, QStringLiteral("User password change ok!"));
        // The stored password follows only on success, so later requests use the new one. The
        // account is rewritten from its own field.
        if (out.ok)
            WriteLogin(LoginAccountText(), newPassword);
        done(out);
    });
}
