#pragma once
// The cloud API: one handler per operation, each turning a request into the
// reply of its record. Transport, faults and the relay live elsewhere.

#include "CloudPasswordHash.h"
#include "CloudReply.h"
#include "CloudRequest.h"
#include "CloudStore.h"
#include "CloudThrottle.h"
#include "DeviceLogin.h"

#include <functional>

// MD5 of the password with every character outside 7-bit ASCII taken as "?",
// 32 lower-case hex digits: the form in which the client sends it.
QString cloudPasswordDigest(const QString &password);

// Activation refusals, "code,text" in info.
enum class ActivationRefusal {
    UnknownDevice = 0,
    RemoteDisabled = 1,
    OwnedByOther = 2,
    NotSignedIn = 3,
    NotStored = 4,
    WrongCode = 5,
    PasswordNotProven = 6,
    DevicePasswordNeeded = 7,
    DeviceUnreachable = 8,
};

class CloudApi
{
public:
    using Clock = std::function<qint64()>; // Unix seconds

    explicit CloudApi(CloudStore &store);
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // A device the server does not know is added on activation when its code
    // is right and the device itself takes the password the client gives.
    void setAutoEnrol(bool on) { m_autoEnrol = on; }
    // Logs in to device `mac` with `password`; `done` is called once.
    using DeviceCheck = std::function<void(const QString &mac, const QString &password,
                                           std::function<void(DeviceLogin::Outcome)> done)>;
    void setDeviceCheck(DeviceCheck check) { m_deviceCheck = std::move(check); }
    CloudThrottle &throttle() { return m_throttle; }

    // Null optional: the path is not part of the API.
    std::optional<CloudResponse> handle(const CloudRequest &request);

    // Picture name of a device ("<mac>.jpg").
    static QString devicePictureName(const QString &mac);
    // An address kept relative ("/img/x.jpg") gets the base URL in front.
    static QString absoluteUrl(const QString &baseUrl, const QString &stored);

private:
    using Handler = QByteArray (CloudApi::*)(const CloudRequest &);
    enum class Credentials { InPath, InForm };
    // What of the account a handler needs: most only its id and name.
    enum class AccountRead { IdAndName, Whole };
    struct SignIn {
        std::optional<CloudAccount> account;
        QString refusal; // why not, when not
    };
    // The account and password digest of a request, each wrong guess
    // counted for its address and account.
    SignIn signIn(const CloudRequest &request, Credentials where, AccountRead read = AccountRead::IdAndName);
    // The throttle's keys of `what` ("sign-in", "register", ...) for the
    // request's address and, when given, the account.
    static QStringList throttleKeys(const QString &what, const CloudRequest &request,
                                    const QString &account = {});
    // The refusal when one of the keys must still wait.
    std::optional<QString> mustWait(const QStringList &keys) const;
    void count(const QStringList &keys);
    // mustWait(), and when it may go on, count() it.
    std::optional<QString> throttled(const QStringList &keys);

    QByteArray productList(const CloudRequest &request);
    QByteArray newsList(const CloudRequest &request);
    QByteArray anonymousFeedback(const CloudRequest &request);
    QByteArray login(const CloudRequest &request);
    QByteArray registerAccount(const CloudRequest &request);
    QByteArray editAccount(const CloudRequest &request);
    QByteArray changePassword(const CloudRequest &request);
    CloudResponse activate(const CloudRequest &request);
    // Activation of a device the server does not know: asks the device itself.
    CloudResponse enrol(const CloudRequest &request, const CloudAccount &account,
                        const QString &mac, const QStringList &keys);
    QByteArray enrolled(DeviceLogin::Outcome outcome, const CloudDevice &device,
                        const CloudAccount &account, const QStringList &keys, const QString &baseUrl);
    // The checks past the proof, then the device into the account.
    QByteArray handOver(const CloudDevice &device, const CloudAccount &account, const QString &baseUrl);
    QByteArray download(const CloudRequest &request);
    QByteArray removeDevice(const CloudRequest &request);
    QByteArray updateDevice(const CloudRequest &request);
    QByteArray uploadPicture(const CloudRequest &request);
    QByteArray feedList(const CloudRequest &request);
    QByteArray addFeedback(const CloudRequest &request);

    // `digest`: the password digest the request signed in with.
    CloudRecord userRecord(const CloudAccount &account, const QString &digest) const;
    CloudRecord deviceRecord(const CloudDevice &device, const QString &baseUrl, bool withImg) const;

    CloudStore &m_store;
    Clock m_clock;
    CloudThrottle m_throttle;
    CloudPasswordCheck m_passwords;
    bool m_autoEnrol = false;
    DeviceCheck m_deviceCheck;
};
