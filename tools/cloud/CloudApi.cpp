/*
 * Serves the api.php interface of the cloud server. handle turns "api.php/Controller/action" into
 * one handler per GET or POST, and each handler builds a JSON reply through CloudReply; only
 * Device/active may answer later. Most handlers first call signIn, which takes the account and
 * password digest from the path or the form and checks them against the stored hash. Attempts are
 * limited per client address and per account through m_throttle: mustWait checks the keys, count
 * records an attempt, and throttled does both. Activation checks the MAC's activation code and a
 * possession proof, or asks the device itself through m_deviceCheck, before an account becomes the
 * device's owner.
 */
#include "CloudApi.h"

#include "ActivationCode.h"
#include "CloudPasswordHash.h"
#include "DeviceRecords.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>

#include <algorithm>

namespace {

// Refusal texts shown to clients. SignInRefused is the same for an unknown account and a wrong
// password.
const QString SignInRefused = QStringLiteral("account or password not correct");
const QString NotYourDevice = QStringLiteral("Device is not in your account!");
const QString PasswordInUse = QStringLiteral(
    "Another device on this server has this password: give this device a password of its own first!");
const QString WrongDevicePassword = QStringLiteral("wrong device pass!");
const QString UpdateTheClient =
    QStringLiteral("Update the client: activation proves the device password now!");
const QString ActivationFailed = QStringLiteral("Device activation failed!");
constexpr int FirstPathValue = 3; // api.php / Controller / action / key / value ...
constexpr qsizetype MaxAccount = 64;
constexpr qsizetype MaxText = 255;
constexpr qsizetype MaxMessage = 4096;
constexpr qsizetype MaxDeviceLine = 64; // what the relay and a device take as a password line

QString number(qint64 value)
{
    return QString::number(value);
}

// Rounds milliseconds up to whole seconds, so a client still blocked is never told 0: 1 ms gives
// "1 s", 1000 gives "1 s", 1001 gives "2 s".
QString tooManyAttempts(qint64 waitMs)
{
    return QStringLiteral("Too many attempts, try again in %1 s!").arg((waitMs + 999) / 1000);
}

// The client's digest takes every character outside ASCII as "?", so such a
// password would sign in with any other of its length and ASCII letters.
const QString NotAsciiPassword =
    QStringLiteral("The password may hold only ASCII letters, digits and signs!");

// Checks UTF-16 code units, so characters outside the basic plane also fail. An empty text passes.
bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Catches NUL, tab, CR and LF, everything below a blank; DEL (0x7F) is not counted.
bool hasControl(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

// "text" as one item of comma text: quoted when a blank, comma or quote is in it.
QString commaItem(const QString &text)
{
    // An empty text is quoted too, giving "" so it still stands as one item. Inner quotes are
    // doubled: a"b becomes "a""b".
    if (!text.contains(u' ') && !text.contains(u',') && !text.contains(u'"') && !text.isEmpty())
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The refusal text is the numeric code, a comma, then the text, so a client can branch on the
// number before the comma.
QByteArray activationRefusal(ActivationRefusal code, const QString &text)
{
    return CloudReply::refuse(number(static_cast<int>(code)) + u',' + text);
}

// Whatever separators or letter case the client sent, lookups and stored records use one lowercase
// form. An empty result means the text was not taken as a MAC, and callers test for that.
QString deviceMac(const QString &mac)
{
    return ActivationCode::normalizedMac(mac).toLower();
}

CloudAccountInfo infoFrom(const CloudRequest &request)
{
    return {request.field(QStringLiteral("nickname")), request.field(QStringLiteral("email")),
            request.field(QStringLiteral("name")),     request.field(QStringLiteral("tel")),
            request.field(QStringLiteral("address")),  request.field(QStringLiteral("remark"))};
}

// The five short fields may hold at most 255 characters each, the remark 4096; sizes count UTF-16
// units, not bytes.
bool infoFits(const CloudAccountInfo &info)
{
    for (const QString *value : {&info.nickname, &info.email, &info.name, &info.tel, &info.address})
        if (value->size() > MaxText)
            return false;
    return info.remark.size() <= MaxMessage;
}

} // namespace

// register and changePassword receive the plain password and turn it into this digest before
// hashing it, while signIn passes the received password field to m_passwords.matches as the
// digest. Characters outside ASCII become "?", so "pässe" and "pösse" both hash as "p?sse". The
// result is 32 lowercase hex characters.
QString cloudPasswordDigest(const QString &password)
{
    QByteArray ascii;
    ascii.reserve(password.size());
    for (const QChar c : password)
        ascii.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex());
}

// Every time this class stores or compares goes through m_clock, in seconds since the epoch.
CloudApi::CloudApi(CloudStore &store)
    : m_store(store)
    , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
}

QString CloudApi::devicePictureName(const QString &mac)
{
    return mac + QStringLiteral(".jpg");
}

QString CloudApi::absoluteUrl(const QString &baseUrl, const QString &stored)
{
    if (stored.isEmpty() || stored.contains(QStringLiteral("://")))
        return stored;
    return baseUrl + (stored.startsWith(u'/') ? stored : u'/' + stored);
}

// nullopt means the path is not an API call or names no known operation, and the caller handles
// it. A request with text that is not valid UTF-8 is refused before any routing.
std::optional<CloudResponse> CloudApi::handle(const CloudRequest &request)
{
    const QStringList &s = request.segments;
    if (s.size() < 3 || s.at(0) != QStringLiteral("api.php"))
        return std::nullopt;
    // Text that is not UTF-8 would be stored altered ("inv\xfe" and "inv\xff" as one account).
    if (!request.validText)
        return CloudResponse::json(
            CloudReply::refuse(QStringLiteral("The request holds text that is not valid UTF-8!")));
    // For example, segments ["api.php", "User", "login", ...] give "User/login".
    const QString operation = s.at(1) + u'/' + s.at(2);
    // User/edit is in both tables: a POST edits the profile, a GET changes the password, and the
    // request method picks which.
    static const QList<std::pair<QString, Handler>> postRoutes = {
        {QStringLiteral("Index/feedback"), &CloudApi::anonymousFeedback},
        {QStringLiteral("User/register"), &CloudApi::registerAccount},
        {QStringLiteral("User/edit"), &CloudApi::editAccount},
        {QStringLiteral("Device/download"), &CloudApi::download},
        {QStringLiteral("Device/update"), &CloudApi::updateDevice},
        {QStringLiteral("Feedback/add"), &CloudApi::addFeedback},
    };
    static const QList<std::pair<QString, Handler>> getRoutes = {
        {QStringLiteral("Index/productlist"), &CloudApi::productList},
        {QStringLiteral("Index/newslist"), &CloudApi::newsList},
        {QStringLiteral("User/login"), &CloudApi::login},
        {QStringLiteral("User/edit"), &CloudApi::changePassword},
        {QStringLiteral("Device/delete"), &CloudApi::removeDevice},
        {QStringLiteral("Feedback/feedlist"), &CloudApi::feedList},
    };
    // The one operation that may answer later.
    if (request.post && operation == u"Device/active")
        return activate(request);
    // A linear search over six entries. The matching member function is called on this, and its
    // bytes are wrapped as a JSON response.
    for (const auto &[name, handler] : request.post ? postRoutes : getRoutes) {
        if (name == operation)
            return CloudResponse::json((this->*handler)(request));
    }
    return std::nullopt;
}

// The throttle is checked before the store is read, so a blocked client learns nothing about the
// password. A failure counts on every key. For example, bob failing from one address raises both
// "sign-in address …" and "sign-in account bob".
CloudApi::SignIn CloudApi::signIn(const CloudRequest &request, Credentials where, AccountRead read)
{
    const QString name = where == Credentials::InPath
        ? request.pathValue(QStringLiteral("account"), FirstPathValue)
        : request.field(QStringLiteral("account"));
    const QString digest = where == Credentials::InPath
        ? request.pathValue(QStringLiteral("password"), FirstPathValue)
        : request.field(QStringLiteral("password"));
    const QStringList keys = throttleKeys(QStringLiteral("sign-in"), request, name);
    if (auto refusal = mustWait(keys))
        return {std::nullopt, *refusal};
    auto found = read == AccountRead::Whole ? m_store.account(name) : m_store.credentials(name);
    // An unknown account and a wrong password are refused and counted alike, so the reply does not
    // tell whether the account exists.
    if (!found || !m_passwords.matches(found->account, found->passwordHash, digest)) {
        count(keys);
        return {std::nullopt, SignInRefused};
    }
    // keys.last() is the account key whenever a name was sent, so success clears that account's
    // count, while the address keeps what it gathered against other names.
    m_throttle.clear(keys.last());
    return {found, {}};
}

QStringList CloudApi::throttleKeys(const QString &what, const CloudRequest &request,
                                  const QString &account)
{
    // The prefix in `what` keeps each action's counts apart: sign-in failures do not delay
    // feedback or activation.
    QStringList keys{what + QStringLiteral(" address ") + CloudThrottle::clientOf(request.remoteIp)};
    if (!account.isEmpty())
        keys.append(what + QStringLiteral(" account ") + account);
    return keys;
}

// Takes the longest wait among the keys, so one blocked key blocks the attempt; nullopt only when
// every wait is zero.
std::optional<QString> CloudApi::mustWait(const QStringList &keys) const
{
    qint64 wait = 0;
    for (const QString &key : keys)
        wait = qMax(wait, m_throttle.waitFor(key));
    return wait > 0 ? std::optional<QString>(tooManyAttempts(wait)) : std::nullopt;
}

void CloudApi::count(const QStringList &keys)
{
    for (const QString &key : keys)
        m_throttle.count(key);
}

// Counts every attempt let through, whatever its outcome, so it limits how often an action runs,
// not only failures. A refused attempt is not counted, so waiting does not make the wait longer.
std::optional<QString> CloudApi::throttled(const QStringList &keys)
{
    auto refusal = mustWait(keys);
    if (!refusal)
        count(keys);
    return refusal;
}

QByteArray CloudApi::productList(const CloudRequest &request)
{
    QList<CloudRecord> records;
    for (const CloudProduct &p : m_store.products()) {
        records.append({{QStringLiteral("id"), number(p.id)},
                        {QStringLiteral("sn"), p.sn},
                        {QStringLiteral("name"), p.name},
                        {QStringLiteral("img"), absoluteUrl(request.baseUrl, p.picture)},
                        {QStringLiteral("create_time"), number(p.createTime)},
                        {QStringLiteral("imgtime"), number(p.imgTime)},
                        {QStringLiteral("weburl"), absoluteUrl(request.baseUrl, p.webUrl)}});
    }
    return CloudReply::withList(QStringLiteral("success"), records);
}

QByteArray CloudApi::newsList(const CloudRequest &request)
{
    QList<CloudRecord> records;
    for (const CloudNews &n : m_store.news()) {
        records.append({{QStringLiteral("id"), number(n.id)},
                        {QStringLiteral("img"), absoluteUrl(request.baseUrl, n.picture)},
                        {QStringLiteral("status"), QStringLiteral("1")},
                        {QStringLiteral("title"), n.title},
                        {QStringLiteral("create_time"), number(n.createTime)},
                        {QStringLiteral("weburl"), absoluteUrl(request.baseUrl, n.webUrl)}});
    }
    return CloudReply::withList(QStringLiteral("success"), records);
}

// Limited by address only. The attempt is counted before the message is checked, so empty or
// oversized messages use up attempts too.
QByteArray CloudApi::anonymousFeedback(const CloudRequest &request)
{
    if (auto refusal = throttled(throttleKeys(QStringLiteral("feedback"), request)))
        return CloudReply::refuse(*refusal);
    CloudFeedback entry;
    entry.msg = request.field(QStringLiteral("msg"));
    entry.contact = request.field(QStringLiteral("contact"));
    entry.system = request.field(QStringLiteral("system"));
    entry.kind = CloudFeedback::Anonymous;
    entry.createTime = m_clock();
    if (entry.msg.trimmed().isEmpty())
        return CloudReply::refuse(QStringLiteral("Input no content!"));
    if (entry.msg.size() > MaxMessage || entry.contact.size() > MaxText || entry.system.size() > MaxText)
        return CloudReply::refuse(QStringLiteral("Message too long!"));
    if (m_store.addFeedback(entry) == 0)
        return CloudReply::refuse(QStringLiteral("Message add error"));
    return CloudReply::ok(QStringLiteral("Thank you for your support!"));
}

// Unread counts come from the account's inbox. The password field echoes the caller's digest,
// never the stored hash.
CloudRecord CloudApi::userRecord(const CloudAccount &a, const QString &digest) const
{
    const CloudInbox inbox = m_store.inbox(a.id);
    return {{QStringLiteral("id"), number(a.id)},
            {QStringLiteral("account"), a.account},
            {QStringLiteral("nickname"), a.nickname},
            {QStringLiteral("password"), digest}, // what the client sent; the hash stays here
            {QStringLiteral("bind_account"), a.bindAccount},
            {QStringLiteral("last_login_time"), number(a.lastLoginTime)},
            {QStringLiteral("last_login_ip"), a.lastLoginIp},
            {QStringLiteral("login_count"), number(a.loginCount)},
            {QStringLiteral("verify"), QStringLiteral("1")},
            {QStringLiteral("email"), a.email},
            {QStringLiteral("name"), a.name},
            {QStringLiteral("tel"), a.tel},
            {QStringLiteral("address"), a.address},
            {QStringLiteral("remark"), a.remark},
            {QStringLiteral("create_time"), number(a.createTime)},
            {QStringLiteral("update_time"), number(a.updateTime)},
            {QStringLiteral("status"), QStringLiteral("1")},
            {QStringLiteral("type_id"), QStringLiteral("1")},
            {QStringLiteral("admininfo"), QString()},
            {QStringLiteral("newscount"), number(inbox.newsCount)},
            {QStringLiteral("newstime"), number(inbox.newsTime)},
            {QStringLiteral("feedbackcount"), number(inbox.unreadAnswers)}};
}

QByteArray CloudApi::login(const CloudRequest &request)
{
    const SignIn signedIn = signIn(request, Credentials::InPath, AccountRead::Whole);
    if (!signedIn.account)
        return CloudReply::refuse(signedIn.refusal);
    const auto &account = signedIn.account;
    // Queued with the current time and address; the record below is built from the account as read
    // before this call.
    m_store.queueLogin(account->id, request.remoteIp, m_clock());
    // "Last login" is the one before this: the user sees when and from where
    // the account was used last, which this login would otherwise hide.
    CloudAccount shown = *account;
    // The count includes this login: a stored 4 is shown as 5.
    ++shown.loginCount;
    return CloudReply::withRecord(QStringLiteral("login success"),
                                  userRecord(shown, request.pathValue(QStringLiteral("password"), FirstPathValue).toLower()));
}

// Throttled per address before any field is checked. Then, in order: both fields required, account
// at most 64 characters with no control characters, password ASCII only, profile sizes, no
// existing account of that name. addAccount returning 0 is a failure.
QByteArray CloudApi::registerAccount(const CloudRequest &request)
{
    if (auto refusal = throttled(throttleKeys(QStringLiteral("register"), request)))
        return CloudReply::refuse(*refusal);
    const QString account = request.field(QStringLiteral("account"));
    const QString password = request.field(QStringLiteral("password"));
    if (account.isEmpty() || password.isEmpty())
        return CloudReply::refuse(QStringLiteral("Account and password are required!"));
    if (account.size() > MaxAccount || hasControl(account))
        return CloudReply::refuse(QStringLiteral("Account is not valid!"));
    if (!isAscii(password))
        return CloudReply::refuse(NotAsciiPassword);
    const CloudAccountInfo info = infoFrom(request);
    if (!infoFits(info))
        return CloudReply::refuse(QStringLiteral("User information too long!"));
    if (m_store.account(account))
        return CloudReply::refuse(QStringLiteral("Account already exists!"));
    if (m_store.addAccount(account, CloudPasswordHash::make(cloudPasswordDigest(password)), info,
                           m_clock())
        == 0)
        return CloudReply::refuse(QStringLiteral("Register failed!"));
    return CloudReply::ok(QStringLiteral("Register ok!"));
}

QByteArray CloudApi::editAccount(const CloudRequest &request)
{
    const SignIn signedIn = signIn(request, Credentials::InForm);
    if (!signedIn.account)
        return CloudReply::refuse(signedIn.refusal);
    const auto &account = signedIn.account;
    // The form's id must equal the signed-in account's id as text: for account 12, "12" passes and
    // "012" is refused.
    if (request.field(QStringLiteral("id")) != number(account->id))
        return CloudReply::refuse(QStringLiteral("Not allowed to Edit!"));
    const CloudAccountInfo info = infoFrom(request);
    if (!infoFits(info))
        return CloudReply::refuse(QStringLiteral("User information too long!"));
    if (!m_store.updateAccountInfo(account->id, info, m_clock()))
        return CloudReply::refuse(QStringLiteral("edit failed"));
    return CloudReply::ok(QStringLiteral("edit success"));
}

// The old digest signs in from the path; "newpassword" in the path is the plain new password,
// turned into a digest and hashed here.
QByteArray CloudApi::changePassword(const CloudRequest &request)
{
    const SignIn signedIn = signIn(request, Credentials::InPath);
    if (!signedIn.account)
        return CloudReply::refuse(signedIn.refusal);
    const auto &account = signedIn.account;
    if (request.pathValue(QStringLiteral("id"), FirstPathValue) != number(account->id))
        return CloudReply::refuse(QStringLiteral("Not allowed to Edit!"));
    const QString newPassword = request.pathValue(QStringLiteral("newpassword"), FirstPathValue);
    if (newPassword.isEmpty())
        return CloudReply::refuse(QStringLiteral("The new password is empty!"));
    if (!isAscii(newPassword))
        return CloudReply::refuse(NotAsciiPassword);
    if (!m_store.setPasswordHash(account->id, CloudPasswordHash::make(cloudPasswordDigest(newPassword)),
                                 m_clock()))
        return CloudReply::refuse(QStringLiteral("edit failed"));
    return CloudReply::ok(QStringLiteral("edit success"));
}

// status is "1" while an account owns the device (uid not 0). The picture becomes "/img/NAME",
// made absolute, and is added only when withImg is set; an empty picture gives an empty img.
CloudRecord CloudApi::deviceRecord(const CloudDevice &d, const QString &baseUrl, bool withImg) const
{
    CloudRecord record = {{QStringLiteral("id"), number(d.id)},
                          {QStringLiteral("mac"), d.mac},
                          {QStringLiteral("name"), d.name},
                          {QStringLiteral("pass"), d.password},
                          {QStringLiteral("func"), d.func},
                          {QStringLiteral("_type"), d.type},
                          {QStringLiteral("hardver"), d.hardwareVersion},
                          {QStringLiteral("softver"), d.firmwareVersion}};
    if (withImg) {
        const QString img = d.picture.isEmpty() ? QString() : QStringLiteral("/img/") + d.picture;
        record.append({QStringLiteral("img"), absoluteUrl(baseUrl, img)});
    }
    record.append({QStringLiteral("status"), d.uid != 0 ? QStringLiteral("1") : QStringLiteral("0")});
    record.append({QStringLiteral("uid"), number(d.uid)});
    record.append({QStringLiteral("create_time"), number(d.createTime)});
    return record;
}

// Order: sign in, wait check, MAC and code check, lookup. An unknown device with the right code
// goes to enrol when auto-enrol and a device check are set. For a known device, an empty proof
// passes only if this account already owns it. Otherwise the proof must equal possessionProof of
// the stored password, the MAC and the account name.
CloudResponse CloudApi::activate(const CloudRequest &request)
{
    const auto refused = [](ActivationRefusal code, const QString &text) {
        return CloudResponse::json(activationRefusal(code, text));
    };
    const SignIn signedIn = signIn(request, Credentials::InForm);
    if (!signedIn.account)
        return refused(ActivationRefusal::NotSignedIn, signedIn.refusal);
    const CloudAccount &account = *signedIn.account;
    // Each wrong device or code counts: MACs and codes must not be tried through.
    const QStringList keys = throttleKeys(QStringLiteral("activation"), request, account.account);
    // A client told to wait gets the generic code with the wait text.
    if (auto refusal = mustWait(keys))
        return refused(ActivationRefusal::NotStored, *refusal);
    const QString mac = deviceMac(request.field(QStringLiteral("mac")));
    // The code is compared in lowercase, and an empty MAC never counts as right.
    const bool codeRight = !mac.isEmpty()
        && request.field(QStringLiteral("devicepass")).toLower() == ActivationCode::forMac(mac);
    const auto device = mac.isEmpty() ? std::nullopt : m_store.device(mac);
    // An unknown device with a wrong code falls through and is refused as unknown, not as a wrong
    // code.
    if (!device && codeRight && m_autoEnrol && m_deviceCheck)
        return enrol(request, account, mac, keys);
    const QString proof = request.field(QStringLiteral("proof")).toLower();
    // A client of before the proof sends none: it may still activate its own device again.
    const bool proven = device
        && (proof.isEmpty() ? device->uid == account.id
                            : proof == ActivationCode::possessionProof(device->password, mac, account.account));
    // Each failing case is counted once here, before its own refusal is chosen.
    if (!device || !codeRight || !proven)
        count(keys);
    if (!device)
        return refused(ActivationRefusal::UnknownDevice, QStringLiteral("Device is not in the cloud server!"));
    if (!codeRight)
        return refused(ActivationRefusal::WrongCode, QStringLiteral("The activation code error!"));
    // An older client shows "Device activation failed!" for code 4.
    if (!proven && proof.isEmpty())
        return refused(ActivationRefusal::NotStored, UpdateTheClient);
    if (!proven)
        return refused(ActivationRefusal::PasswordNotProven, WrongDevicePassword);
    return CloudResponse::json(handOver(*device, account, request.baseUrl));
}

// The device password comes from the form's "pass". An empty one with no proof counts as an
// attempt and asks for an update. An empty one with a proof is refused without counting, because
// the server must have the password to ask the device.
CloudResponse CloudApi::enrol(const CloudRequest &request, const CloudAccount &account,
                              const QString &mac, const QStringList &keys)
{
    CloudDevice device;
    device.mac = mac;
    device.password = request.field(QStringLiteral("pass"));
    if (device.password.isEmpty()) {
        // The server keeps no password to check a proof against: only the
        // device can tell, and it takes the password itself, not a proof.
        if (request.field(QStringLiteral("proof")).isEmpty()) {
            count(keys);
            return CloudResponse::json(activationRefusal(ActivationRefusal::NotStored, UpdateTheClient));
        }
        return CloudResponse::json(activationRefusal(
            ActivationRefusal::DevicePasswordNeeded,
            QStringLiteral("Send the device password: the server checks it with the device itself!")));
    }
    // Every attempt counts before it starts, so that attempts sent at once
    // cannot all pass the back-off while the devices are being asked.
    count(keys);
    // The password goes to the device as one line: nothing may make it two.
    if (hasControl(device.password) || device.password.toUtf8().size() > MaxDeviceLine)
        return CloudResponse::json(activationRefusal(ActivationRefusal::PasswordNotProven, WrongDevicePassword));
    // Timestamped when the request came, not when the device answers.
    device.createTime = m_clock();
    CloudResponse response;
    // The callback captures this, so the CloudApi must still exist when m_deviceCheck answers. The
    // device, account, keys and base URL are captured by value and outlive this request's objects.
    response.later = [this, device, account, keys, baseUrl = request.baseUrl](CloudResponse::Deliver deliver) {
        m_deviceCheck(device.mac, device.password, [=, this](DeviceLogin::Outcome outcome) {
            deliver(CloudResponse::json(enrolled(outcome, device, account, keys, baseUrl)));
        });
    };
    return response;
}

QByteArray CloudApi::enrolled(DeviceLogin::Outcome outcome, const CloudDevice &device,
                              const CloudAccount &account, const QStringList &keys, const QString &baseUrl)
{
    // Refused and Unreachable each map to their own code, so a client can tell a wrong password
    // from a device it cannot reach.
    switch (outcome) {
    case DeviceLogin::Outcome::Refused:
        return activationRefusal(ActivationRefusal::PasswordNotProven, WrongDevicePassword);
    case DeviceLogin::Outcome::Unreachable:
        return activationRefusal(ActivationRefusal::DeviceUnreachable,
                                 QStringLiteral("The cloud server cannot reach the device!"));
    case DeviceLogin::Outcome::Accepted:
        break;
    }
    // A device the server did not know can be enrolled once: the attempts were its owner's.
    for (const QString &key : keys)
        m_throttle.clear(key);
    // Asked only now: before the device took it, the answer would tell
    // anyone which passwords other devices have.
    if (m_store.passwordInUse(device.password, device.mac))
        return activationRefusal(ActivationRefusal::NotStored, PasswordInUse);
    std::optional<CloudDevice> added;
    // The device is read back after adding it, so handOver sees the stored record, including its
    // remote flag and owner.
    if (!m_store.addDevice(device) || !(added = m_store.device(device.mac)))
        return activationRefusal(ActivationRefusal::NotStored, ActivationFailed);
    return handOver(*added, account, baseUrl);
}

// Order: remote control enabled, no other owner, password not shared, then the owner is set. The
// same account activating again passes. Another owner's name comes back as one comma item, or ""
// when that account no longer exists.
QByteArray CloudApi::handOver(const CloudDevice &device, const CloudAccount &account, const QString &baseUrl)
{
    if (!device.remote)
        return activationRefusal(ActivationRefusal::RemoteDisabled,
                                 QStringLiteral("Device disable remote control!"));
    if (device.uid != 0 && device.uid != account.id) {
        const auto owner = m_store.accountById(device.uid);
        return activationRefusal(ActivationRefusal::OwnedByOther,
                                 commaItem(owner ? owner->account : QString()));
    }
    // The relay finds a device by its password: two activated devices may not share one.
    if (m_store.passwordInUse(device.password, device.mac))
        return activationRefusal(ActivationRefusal::NotStored, PasswordInUse);
    if (!m_store.setDeviceOwner(device.mac, account.id, m_clock()))
        return activationRefusal(ActivationRefusal::NotStored, ActivationFailed);
    // The reply is built from the device as stored after the owner change, without its picture.
    return CloudReply::withRecord(QStringLiteral("Device activation successful!"),
                                  deviceRecord(*m_store.device(device.mac), baseUrl, false));
}

QByteArray CloudApi::download(const CloudRequest &request)
{
    const SignIn signedIn = signIn(request, Credentials::InForm);
    if (!signedIn.account)
        return CloudReply::refuse(signedIn.refusal);
    const auto &account = signedIn.account;
    QList<CloudRecord> records;
    // Only devices whose owner is this account, each with its picture URL.
    for (const CloudDevice &d : m_store.devicesOf(account->id))
        records.append(deviceRecord(d, request.baseUrl, true));
    return CloudReply::withList(QStringLiteral("success"), records);
}

QByteArray CloudApi::removeDevice(const CloudRequest &request)
{
    const SignIn signedIn = signIn(request, Credentials::InPath);
    if (!signedIn.account)
        return CloudReply::refuse(signedIn.refusal);
    const auto &account = signedIn.account;
    const QString mac = deviceMac(request.pathValue(QStringLiteral("mac"), FirstPathValue));
    const auto device = m_store.device(mac);
    // An empty MAC, an unknown device and another owner's device all get the same reply, so the
    // caller cannot tell which MACs exist.
    if (mac.isEmpty() || !device || device->uid != account->id)
        return CloudReply::refuse(NotYourDevice);
    // Removing sets the owner to 0, which deviceRecord shows as status "0".
    if (!m_store.setDeviceOwner(mac, 0, device->createTime))
        return CloudReply::refuse(QStringLiteral("Remove failed!"));
    return CloudReply::ok(QStringLiteral("Device has been removed!"));
}

QByteArray CloudApi::updateDevice(const CloudRequest &request)
{
    const SignIn signedIn = signIn(request, Credentials::InForm);
    if (!signedIn.account)
        return CloudReply::refuse(signedIn.refusal);
    const auto &account = signedIn.account;
    const QString mac = deviceMac(request.field(QStringLiteral("mac")));
    const auto device = m_store.device(mac);
    if (mac.isEmpty() || !device || device->uid != account->id)
        return CloudReply::refuse(NotYourDevice);
    // A request with an "img" file only uploads the picture; name and pass in the same request are
    // left unchanged.
    if (request.files.contains(QStringLiteral("img")))
        return uploadPicture(request);
    const QString name = request.field(QStringLiteral("name"));
    const QString pass = request.field(QStringLiteral("pass"));
    // The pass travels as the relay's password line: no line breaks in it.
    if (name.size() > MaxAccount || pass.size() > MaxAccount || hasControl(pass) || hasControl(name))
        return CloudReply::refuse(QStringLiteral("Device name or password is not valid!"));
    // Sharing is checked only for a new, non-empty password; keeping the current one passes even
    // when another device already has it.
    if (!pass.isEmpty() && pass != device->password && m_store.passwordInUse(pass, mac))
        return CloudReply::refuse(PasswordInUse);
    if (!m_store.updateDevice(mac, name, pass))
        return CloudReply::refuse(QStringLiteral("Device update failed!"));
    return CloudReply::ok(QStringLiteral("Device information has been updated!"));
}

// No sign-in of its own: it must only be reached from updateDevice after ownership is checked. Any
// format QImage reads is re-encoded as JPEG at quality 90, and an empty result means encoding
// failed.
QByteArray CloudApi::uploadPicture(const CloudRequest &request)
{
    const QString mac = deviceMac(request.field(QStringLiteral("mac")));
    const QImage image = QImage::fromData(request.files.value(QStringLiteral("img")).data);
    if (image.isNull())
        return CloudReply::refuse(QStringLiteral("Failed to upload picture!"));
    // Stored as JPEG whatever came in, so the .jpg address always holds a JPEG.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    const QString name = devicePictureName(mac);
    if (jpeg.isEmpty() || !m_store.putPicture(name, jpeg) || !m_store.setDevicePicture(mac, name))
        return CloudReply::refuse(QStringLiteral("Failed to upload picture!"));
    return CloudReply::ok(QStringLiteral("Uploaded successfully!"));
}

QByteArray CloudApi::feedList(const CloudRequest &request)
{
    const SignIn signedIn = signIn(request, Credentials::InPath);
    if (!signedIn.account)
        return CloudReply::refuse(signedIn.refusal);
    const auto &account = signedIn.account;
    // The whole conversation in order, the user's own messages (_type 0)
    // among the maker's answers (_type 1), so that a client that did not send
    // the questions shows them too; answers count as read once handed over.
    QList<CloudRecord> records;
    for (const CloudFeedback &f : m_store.feedbackOf(account->id)) {
        // Anonymous entries are left out; only the user's messages and the maker's answers are
        // listed.
        if (f.kind != CloudFeedback::FromUser && f.kind != CloudFeedback::FromMaker)
            continue;
        records.append({{QStringLiteral("id"), number(f.id)},
                        {QStringLiteral("uid"), number(f.uid)},
                        {QStringLiteral("msg"), f.msg},
                        {QStringLiteral("contact"), f.contact},
                        {QStringLiteral("System"), f.system},
                        {QStringLiteral("_type"), number(f.kind)},
                        {QStringLiteral("create_time"), number(f.createTime)},
                        {QStringLiteral("read_time"), number(f.readTime)},
                        {QStringLiteral("status"), QStringLiteral("0")}});
    }
    // Marked after the list is built, so the reply still shows each answer's read_time from before
    // this call.
    m_store.markAnswersRead(account->id, m_clock());
    return CloudReply::withList(QStringLiteral("success"), records);
}

QByteArray CloudApi::addFeedback(const CloudRequest &request)
{
    const SignIn signedIn = signIn(request, Credentials::InForm);
    if (!signedIn.account)
        return CloudReply::refuse(signedIn.refusal);
    const auto &account = signedIn.account;
    // Limited per address and per account after signing in. Counting comes before the message is
    // checked, so empty or too long messages use up attempts.
    if (auto refusal = throttled(throttleKeys(QStringLiteral("feedback"), request, account->account)))
        return CloudReply::refuse(*refusal);
    CloudFeedback entry;
    entry.uid = account->id;
    entry.msg = request.field(QStringLiteral("msg"));
    entry.kind = CloudFeedback::FromUser;
    entry.createTime = m_clock();
    if (entry.msg.trimmed().isEmpty())
        return CloudReply::refuse(QStringLiteral("Input no content!"));
    if (entry.msg.size() > MaxMessage)
        return CloudReply::refuse(QStringLiteral("Message too long!"));
    if (m_store.addFeedback(entry) == 0)
        return CloudReply::refuse(QStringLiteral("Message add error"));
    return CloudReply::ok(QStringLiteral("Message add success"));
}
