/*
 * Runs the account operations against the cloud client and keeps the login in the fixed-size
 * CloudLogin fields. Each operation first checks its inputs locally, ending at once with a message
 * and answered false, and only then calls the server. The continuation maps the reply to a
 * CloudOutcome through failureMessage and outcomeOf. logIn and changePassword write the login
 * fields only after the server accepts, and later requests read them back.
 */
#include "UserAccount.h"

#include "CloudLogin.h"
#include "Language.h"
#include "Wire.h"

#include <algorithm>

namespace {
const QString AccountLength = QStringLiteral("Account length requires 1 to 8 bytes!");
const QString PasswordLength = QStringLiteral("Password length requires 1 to 8 bytes!");
const QString Mismatch = QStringLiteral("Two different password!");

// A check that failed before any exchange: not ok and not answered.
CloudOutcome local(const QString &message)
{
    return {false, false, message};
}

QString fieldText(const CloudLogin::Field &field)
{
    return Wire::textFromField(Wire::bytesOf(field));
}
} // namespace

QString failureMessage(const QString &what, bool completed, const QString &error, const QString &info)
{
    if (!completed)
        return Cloud::failureText(what, error);
    if (!info.isEmpty())
        return info;
    return Cloud::failureText(what, Language::translate(QStringLiteral("the cloud server refused without giving a reason")));
}

CloudOutcome outcomeOf(const CloudResult<StatusReply> &result, const QString &what, const QString &okText)
{
    CloudOutcome out;
    out.answered = result.completed;
    if (!result.completed || result.record.status == u"0")
        out.message = failureMessage(result, what);
    else if (result.record.status == u"1") {
        out.ok = true;
        out.message = okText;
    }
    return out;
}

UserAccount::UserAccount(CloudClient &api, QObject *parent) : QObject(parent), m_client(api) {}

bool UserAccount::fitsLoginField(const QString &text)
{
    // The length is counted in the bytes the field would hold, not in characters, and must run
    // from 1 up to the field's size.
    const qsizetype n = Wire::fieldFromText(text).size();
    return n >= 1 && n <= qsizetype(CloudLogin::Field{}.size());
}

QString UserAccount::loginAccount()
{
    return fieldText(CloudLogin::account);
}

QString UserAccount::loginPassword()
{
    return fieldText(CloudLogin::password);
}

void UserAccount::setLogin(const QString &account, const QString &password)
{
    // Zero-filling first clears any bytes left by a longer earlier value. Text longer than the
    // field is cut at the field's size.
    const auto fill = [](CloudLogin::Field &buf, const QByteArray &text) {
        buf.fill(0);
        std::copy_n(text.constData(), std::min<qsizetype>(text.size(), qsizetype(buf.size())),
                    buf.begin());
    };
    fill(CloudLogin::account, Wire::fieldFromText(account));
    fill(CloudLogin::password, Wire::fieldFromText(password));
}

void UserAccount::clearLogin()
{
    CloudLogin::account.fill(0);
    CloudLogin::password.fill(0);
}

int UserAccount::unreadCount(const UserProfile &data)
{
    bool ok = false;
    // The count is parsed in base 10. A failed parse or a count of 0 or less gives 0; for example
    // "3" gives 3, while "-2" and "x" give 0.
    const int count = data.feedbackCount.toInt(&ok, 10);
    return ok && count > 0 ? count : 0;
}

void UserAccount::logIn(const QString &account, const QString &password, LoginCallback done)
{
    // Emptiness is checked first, so an empty field gets this message rather than the length one.
    if (account.isEmpty() || password.isEmpty())
        return done(local(QStringLiteral("account or password not correct")), {});
    if (!fitsLoginField(account))
        return done(local(AccountLength), {});
    if (!fitsLoginField(password))
        return done(local(PasswordLength), {});
    m_client.logIn(account, password,
                   [this, account, password, done](const CloudResult<LoginReply> &result) {
        CloudOutcome out;
        out.answered = result.completed;
        if (!result.completed || result.record.status == u"0") {
            out.message = failureMessage(result, QStringLiteral("Login failed"));
            return done(out, {});
        }
        out.ok = true;
        // The user id and the login fields are stored only on success, so a refused login keeps
        // the previous state.
        m_userId = result.record.data.id;
        setLogin(account, password);
        done(out, result.record.data);
    });
}

void UserAccount::registerUser(const QString &account, const QString &password, const QString &retype,
                         const ProfileFields &info, OutcomeCallback done)
{
    // There is no separate empty check: fitsLoginField rejects an empty text, so the length
    // message covers it.
    if (!fitsLoginField(account))
        return done(local(QStringLiteral("Account length requires 1 to 8 bytes")));
    if (!fitsLoginField(password))
        return done(local(PasswordLength));
    if (password != retype)
        return done(local(Mismatch));
    m_client.registerUser(account, password, info,
                      [done](const CloudResult<StatusReply> &result) {
        done(outcomeOf(result, QStringLiteral("Registration failed"), QStringLiteral("Register ok!")));
    });
}

void UserAccount::editProfile(const ProfileFields &info, OutcomeCallback done)
{
    // Sends the stored login together with the user id from the last successful logIn.
    m_client.editProfile(loginAccount(), loginPassword(), m_userId, info,
                  [done](const CloudResult<StatusReply> &result) {
        done(outcomeOf(result, QStringLiteral("Changing the information failed"),
                       QStringLiteral("User information change ok!")));
    });
}

void UserAccount::changePassword(const QString &oldPassword, const QString &newPassword,
                               const QString &retype, OutcomeCallback done)
{
    if (!fitsLoginField(newPassword) || !fitsLoginField(retype))
        return done(local(PasswordLength));
    if (newPassword != retype)
        return done(local(Mismatch));
    // The old password goes to the server as typed and is not compared locally. The new one
    // replaces the stored password only once the server accepts, and the stored account is kept.
    m_client.changePassword(loginAccount(), oldPassword, m_userId, newPassword,
                            [done, newPassword](const CloudResult<StatusReply> &result) {
        const CloudOutcome out = outcomeOf(result, QStringLiteral("Changing the password failed"),
                                           QStringLiteral("User password change ok!"));
        if (out.ok)
            setLogin(loginAccount(), newPassword);
        done(out);
    });
}
