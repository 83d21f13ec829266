/*
 * Implements the cloud client. Each public operation builds a path or a list of form fields and
 * passes it to getRecord or postRecord, which go through httpGet or httpPostForm. watch then puts
 * a bound on the connection phase and, when the reply finishes, schedules its deletion and calls
 * the continuation. finishRecord turns that reply into a CloudResult: a network failure becomes a
 * translated reason from failureReason, and a body is decoded by Cloud::decodeReply. Pictures take
 * their own path: fetchPicture queues them, and startPictureFetches keeps at most
 * MaxPictureFetches running, dropping any whose context is gone.
 */
#include "CloudClient.h"

#include "CloudReplyDecoder.h"
#include "CloudTls.h"
#include "Language.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

// With QtInfoMsg as the threshold, the qCDebug lines in finishRecord are off until the category is
// enabled.
Q_LOGGING_CATEGORY(lcCloud, "tavorin.cloud", QtInfoMsg)

namespace {

// Bounds the phase up to the request being sent; watch's guard timer uses it and restarts it on
// each redirect.
constexpr int ConnectTimeoutMs = 1000;
// Used as the transfer time-out, the longest silence a reply may keep before Qt gives it up; form
// posts may pass another value.
constexpr int ReadTimeoutMs = 1000;
// An activation that sends the device password waits while the server asks
// the device (at most 6 s there).
constexpr int DeviceCheckTimeoutMs = 8000;
// Set on every request; a longer chain ends in TooManyRedirectsError, which failureReason reports
// as a server error.
constexpr int MaxRedirects = 15;
// Below the manager's six connections per host, leaving room for the API.
constexpr int MaxPictureFetches = 4;

using FormFields = QList<std::pair<QString, QString>>;

// Gets single UTF-8 bytes: a byte of 0x80 or above fails every range whether char is signed or
// not, so it is always percent-encoded.
bool isFormSafe(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*'
        || c == '-' || c == '.' || c == '_';
}

// application/x-www-form-urlencoded: UTF-8, blank as "+", every other byte
// outside A-Z a-z 0-9 * - . _ as %XX.
QByteArray formEncode(const QString &value)
{
    // Each unsafe byte becomes "%" and two upper-case digits. For example, "é" is the bytes C3 A9
    // and becomes "%C3%A9", a blank becomes "+", and "+" itself becomes "%2B".
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : value.toUtf8()) {
        // The unsigned copy is needed for the shifts, because a negative char would index outside
        // Hex.
        const auto u = static_cast<unsigned char>(c);
        if (isFormSafe(c)) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += Hex[u >> 4];
            out += Hex[u & 0xF];
        }
    }
    return out;
}

// Fields in their order; a field with an empty value is left out, name included.
QByteArray formBody(const FormFields &fields)
{
    // For example, {{"a","1"},{"b",""},{"c","x y"}} gives "a=1&c=x+y"; if every value is empty,
    // the body is empty.
    QByteArrayList parts;
    for (const auto &[name, value] : fields) {
        if (!value.isEmpty())
            parts << formEncode(name) + '=' + formEncode(value);
    }
    return parts.join('&');
}

// A value inside a path is one segment, whatever it holds.
QString pathValue(const QString &value)
{
    // QUrl::toPercentEncoding also encodes "/", so "a/b" becomes "a%2Fb" and cannot add path
    // segments of its own.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Set on a reply whose connection phase outlasted its bound.
constexpr char ConnectTimedOut[] = "tavorinConnectTimedOut";

// A multipart form field with a UTF-8 body, as uploadDevicePicture sends for its text fields.
QHttpPart textPart(const QString &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    return part;
}

} // namespace

namespace Cloud {

// toUcs4 makes a character outside the BMP a single "?" rather than two. For example, "pä" is
// hashed as the bytes "p?".
QString passwordDigest(const QString &password)
{
    QByteArray ascii;
    for (const char32_t c : password.toUcs4())
        ascii += c < 0x80 ? char(c) : '?';
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex());
}

// A relative or scheme-less string parses with an empty scheme or host, so it is rejected, as are
// schemes such as "file" or "ftp".
bool isWebAddress(const QString &url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme();
    return parsed.isValid() && !parsed.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isPictureAddress(const QString &url)
{
    if (!Cloud::isWebAddress(url))
        return false;
    const QString suffix = QFileInfo(QUrl(url).path()).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

// The two-argument arg fills %1 and %2 in one pass, so a "%2" inside the translated `what` is not
// replaced by `why`.
QString failureText(const QString &what, const QString &why)
{
    return Language::translate(QStringLiteral("%1: %2.")).arg(Language::translate(what), why);
}

} // namespace Cloud

CloudClient::CloudClient(const QString &baseURL, QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    // The base is normalised before any request can use it.
    setBaseUrl(baseURL);
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // Defaults for requests made directly on the manager; request() sets the same values on each
    // request as well.
    m_network->setTransferTimeout(ReadTimeoutMs);
}

// The manager is a child: QObject's destructor drops the reply connections
// before it deletes the manager, so no continuation runs during teardown.
CloudClient::~CloudClient() = default;

void CloudClient::setBaseUrl(const QString &baseURL)
{
    m_baseUrl = baseURL.trimmed();
    while (m_baseUrl.endsWith(u'/'))
        m_baseUrl.chop(1);
}

// Plain concatenation: `path` must begin with "/" and must already be encoded.
QString CloudClient::apiUrl(const QString &path) const
{
    return m_baseUrl + path;
}

QNetworkRequest CloudClient::request(const QString &url) const
{
    QNetworkRequest req{QUrl(url)};
    req.setRawHeader("Accept", "*/*");
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setMaximumRedirectsAllowed(MaxRedirects);
    // httpPostForm may override this with its own silence bound.
    req.setTransferTimeout(ReadTimeoutMs);
    // Only https pays for the TLS library's start (the system's certificates) on this thread.
    if (req.url().scheme() == QLatin1String("https"))
        req.setSslConfiguration(CloudTls::clientConfiguration());
    return req;
}

// The transfer time-out ends any 1000 ms of silence; the guard bounds the
// connection phase on its own, up to the request being on the wire, so
// the connect time-out holds whatever the transfer timer counts.
void CloudClient::watch(QNetworkReply *reply, BodyCallback done)
{
    // The timer is a child of the reply, so it goes when the reply is deleted and cannot fire on a
    // freed reply.
    auto *guard = new QTimer(reply);
    guard->setSingleShot(true);
    guard->setInterval(ConnectTimeoutMs);
    connect(guard, &QTimer::timeout, reply, [reply] {
        // The property is set before the abort, so failureReason can report "cannot reach" and not
        // the generic cancellation text.
        reply->setProperty(ConnectTimedOut, true);
        reply->abort();
    });
    // Once the request is on the wire or its upload has begun, only the transfer time-out remains.
    // A redirect restarts the guard, so each hop gets its own connect bound.
    connect(reply, &QNetworkReply::requestSent, guard, &QTimer::stop);
    connect(reply, &QNetworkReply::uploadProgress, guard, &QTimer::stop);
    connect(reply, &QNetworkReply::redirected, guard, qOverload<>(&QTimer::start));
    guard->start();
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        // Deletion is deferred, so the reply remains readable throughout `done`.
        reply->deleteLater();
        done(reply);
    });
}

// A reply with its error still set can hold an HTTP status code. The order matters: our own
// connect abort is checked first, then specific network errors, and then "answered with an error"
// if any HTTP status arrived; everything else counts as unreachable.
QString CloudClient::failureReason(const QNetworkReply *reply) const
{
    const auto text = [](const char *english) { return Language::translate(QString::fromLatin1(english)); };
    if (reply->property(ConnectTimedOut).toBool())
        return text("cannot reach the cloud server at %1").arg(m_baseUrl);
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return text("the cloud server did not answer in time");
    case QNetworkReply::SslHandshakeFailedError:
        return text("the certificate of the cloud server at %1 is not trusted here or names another host")
            .arg(m_baseUrl);
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return text("the cloud server answered with an error");
    default:
        break;
    }
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return text("the cloud server answered with an error");
    return text("cannot reach the cloud server at %1").arg(m_baseUrl);
}

template <typename TRecord>
void CloudClient::finishRecord(QNetworkReply *reply, const CloudCallback<TRecord> &done)
{
    // Starts with `completed` false and a default record; only a successful decode sets
    // `completed`.
    CloudResult<TRecord> result;
    // An aborted reply is closed and has nothing left to read.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    // Only the first path segments are logged. For example,
    // "/api.php/User/login/account/x/password/…" logs as "/api.php/User/login", so path-borne
    // accounts and digests stay out of the log; the status is 0 when there is none.
    qCDebug(lcCloud).noquote() << reply->url().path(QUrl::FullyEncoded).section(u'/', 0, 3)
                               << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
                               << body;
    // On a network error the body is ignored, even if the server sent one, so a failure is never
    // decoded as a refusal.
    if (reply->error() != QNetworkReply::NoError)
        result.error = failureReason(reply);
    else if (Cloud::decodeReply(body, result.record))
        result.completed = true;
    else
        result.error = Language::translate(QStringLiteral("the cloud server's reply could not be read"));
    // `done` runs exactly once per reply, whichever branch was taken.
    done(result);
}

void CloudClient::httpGet(const QString &url, BodyCallback done)
{
    watch(m_network->get(request(url)), std::move(done));
}

void CloudClient::httpPostForm(const QString &url, const FormFields &fields, int silenceMs, BodyCallback done)
{
    QNetworkRequest req = request(url);
    // Replaces request()'s default silence bound, so an activation that checks the device can wait
    // DeviceCheckTimeoutMs.
    req.setTransferTimeout(silenceMs);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    watch(m_network->post(req, formBody(fields)), std::move(done));
}

template <typename TRecord>
void CloudClient::getRecord(const QString &path, CloudCallback<TRecord> done)
{
    // The record type comes from the callback, which selects the decodeReply overload in
    // finishRecord.
    httpGet(apiUrl(path), [this, done = std::move(done)](QNetworkReply *r) { finishRecord(r, done); });
}

template <typename TRecord>
void CloudClient::postRecord(const QString &path, const FormFields &fields, CloudCallback<TRecord> done,
                             int silenceMs)
{
    httpPostForm(apiUrl(path), fields, silenceMs,
                 [this, done = std::move(done)](QNetworkReply *r) { finishRecord(r, done); });
}

template <typename TRecord>
void CloudClient::postRecord(const QString &path, const FormFields &fields, CloudCallback<TRecord> done)
{
    // Ordinary form posts get the default silence bound.
    postRecord(path, fields, std::move(done), ReadTimeoutMs);
}

void CloudClient::fetchProducts(CloudCallback<ProductListReply> done)
{
    getRecord(QStringLiteral("/api.php/Index/productlist"), std::move(done));
}

void CloudClient::fetchNews(CloudCallback<NewsListReply> done)
{
    getRecord(QStringLiteral("/api.php/Index/newslist"), std::move(done));
}

void CloudClient::logIn(const QString &account, const QString &password, CloudCallback<LoginReply> done)
{
    // The account is encoded as one segment; the digest is hexadecimal and needs no encoding.
    getRecord(QStringLiteral("/api.php/User/login/account/") + pathValue(account)
                  + QStringLiteral("/password/") + Cloud::passwordDigest(password),
              std::move(done));
}

void CloudClient::registerUser(const QString &account, const QString &password,
                                   const ProfileFields &info, CloudCallback<StatusReply> done)
{
    // Empty profile fields are left out of the body by formBody.
    postRecord(QStringLiteral("/api.php/User/register"),
               {{QStringLiteral("account"), account},
                {QStringLiteral("password"), password},
                {QStringLiteral("nickname"), info.nickname},
                {QStringLiteral("email"), info.email},
                {QStringLiteral("name"), info.name},
                {QStringLiteral("tel"), info.phone},
                {QStringLiteral("address"), info.address},
                {QStringLiteral("remark"), info.remark}},
               std::move(done));
}

void CloudClient::editProfile(const QString &account, const QString &password, const QString &id,
                               const ProfileFields &info, CloudCallback<StatusReply> done)
{
    postRecord(QStringLiteral("/api.php/User/edit"),
               {{QStringLiteral("account"), account},
                {QStringLiteral("password"), Cloud::passwordDigest(password)},
                {QStringLiteral("id"), id},
                {QStringLiteral("nickname"), info.nickname},
                {QStringLiteral("email"), info.email},
                {QStringLiteral("name"), info.name},
                {QStringLiteral("tel"), info.phone},
                {QStringLiteral("address"), info.address},
                {QStringLiteral("remark"), info.remark}},
               std::move(done));
}

void CloudClient::changePassword(const QString &account, const QString &password, const QString &id,
                                         const QString &newpassword, CloudCallback<StatusReply> done)
{
    // Each value is encoded as a single path segment, so characters such as "/" in the new
    // password cannot change the path.
    getRecord(QStringLiteral("/api.php/User/edit/account/") + pathValue(account)
                  + QStringLiteral("/password/") + Cloud::passwordDigest(password) + QStringLiteral("/id/")
                  + pathValue(id) + QStringLiteral("/newpassword/") + pathValue(newpassword),
              std::move(done));
}

void CloudClient::sendAnonymousFeedback(const QString &msg, const QString &contact, const QString &system,
                                        CloudCallback<StatusReply> done)
{
    // This path ends in "/", unlike the others, and is sent exactly as written.
    postRecord(QStringLiteral("/api.php/Index/feedback/"),
               {{QStringLiteral("msg"), msg},
                {QStringLiteral("contact"), contact},
                {QStringLiteral("system"), system}},
               std::move(done));
}

void CloudClient::activateDevice(const QString &account, const QString &password, const QString &mac,
                                   const QString &devicepass, const QString &proof,
                                   const QString &devicePassword, CloudCallback<ActivationReply> done)
{
    // An empty field is left out: "pass" goes only when given.
    postRecord(QStringLiteral("/api.php/Device/active"),
               {{QStringLiteral("account"), account},
                {QStringLiteral("password"), Cloud::passwordDigest(password)},
                {QStringLiteral("mac"), mac},
                {QStringLiteral("devicepass"), devicepass},
                {QStringLiteral("proof"), proof},
                {QStringLiteral("pass"), devicePassword}},
               std::move(done), devicePassword.isEmpty() ? ReadTimeoutMs : DeviceCheckTimeoutMs);
}

void CloudClient::fetchDevices(const QString &account, const QString &password,
                                     CloudCallback<DeviceListReply> done)
{
    // Only the account and the password digest are sent; the list comes back as a DeviceListReply.
    postRecord(QStringLiteral("/api.php/Device/download"),
               {{QStringLiteral("account"), account}, {QStringLiteral("password"), Cloud::passwordDigest(password)}},
               std::move(done));
}

void CloudClient::deleteDevice(const QString &account, const QString &password, const QString &mac,
                                   CloudCallback<StatusReply> done)
{
    getRecord(QStringLiteral("/api.php/Device/delete/account/") + pathValue(account)
                  + QStringLiteral("/password/") + Cloud::passwordDigest(password) + QStringLiteral("/mac/")
                  + pathValue(mac),
              std::move(done));
}

void CloudClient::updateDevice(const QString &account, const QString &password, const QString &mac,
                                   const QString &name, const QString &pass, CloudCallback<StatusReply> done)
{
    // An empty `name` or `pass` is left out of the body.
    postRecord(QStringLiteral("/api.php/Device/update"),
               {{QStringLiteral("account"), account},
                {QStringLiteral("password"), Cloud::passwordDigest(password)},
                {QStringLiteral("mac"), mac},
                {QStringLiteral("name"), name},
                {QStringLiteral("pass"), pass}},
               std::move(done));
}

void CloudClient::uploadDevicePicture(const QString &account, const QString &password, const QString &mac,
                                      const QString &file, CloudCallback<StatusReply> done)
{
    QFile picture(file);
    // An unreadable file fails without any request. The continuation is still delivered on a later
    // event-loop turn, never inside this call.
    if (!picture.open(QIODevice::ReadOnly)) {
        CloudResult<StatusReply> failed;
        failed.error = Language::translate(QStringLiteral("the picture file could not be read"));
        QTimer::singleShot(0, this, [failed, done = std::move(done)] { done(failed); });
        return;
    }
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multi->append(textPart(QStringLiteral("account"), account));
    multi->append(textPart(QStringLiteral("password"), Cloud::passwordDigest(password)));
    multi->append(textPart(QStringLiteral("mac"), mac));
    QHttpPart img;
    img.setHeader(QNetworkRequest::ContentDispositionHeader,
                  QStringLiteral("form-data; name=\"img\"; filename=\"%1\"").arg(QFileInfo(file).fileName()));
    img.setHeader(QNetworkRequest::ContentTypeHeader,
                  QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name());
    // The whole file is read into memory and becomes the body of the "img" part.
    img.setBody(picture.readAll());
    multi->append(img);

    // Posts to the same path as updateDevice, as multipart form data, with request()'s default
    // silence bound.
    QNetworkReply *reply = m_network->post(request(apiUrl(QStringLiteral("/api.php/Device/update"))), multi);
    // Parenting the multipart object to the reply frees it together with the reply, after watch's
    // deleteLater.
    multi->setParent(reply);
    watch(reply, [this, done = std::move(done)](QNetworkReply *r) { finishRecord(r, done); });
}

void CloudClient::fetchFeedback(const QString &account, const QString &password,
                                   CloudCallback<FeedbackListReply> done)
{
    getRecord(QStringLiteral("/api.php/Feedback/feedlist/account/") + pathValue(account)
                  + QStringLiteral("/password/") + Cloud::passwordDigest(password),
              std::move(done));
}

void CloudClient::addFeedback(const QString &account, const QString &password, const QString &msg,
                                  CloudCallback<StatusReply> done)
{
    postRecord(QStringLiteral("/api.php/Feedback/add"),
               {{QStringLiteral("account"), account},
                {QStringLiteral("password"), Cloud::passwordDigest(password)},
                {QStringLiteral("msg"), msg}},
               std::move(done));
}

void CloudClient::fetchPicture(const QString &url, const QObject *context,
                                std::function<void(const QImage &)> done)
{
    // `bound` records whether a context was given: without one, the fetch is always wanted; with
    // one, it is wanted only while the QPointer is not null.
    PictureFetch fetch{url, context, context != nullptr, std::move(done)};
    if (!Cloud::isPictureAddress(url)) {
        // A rejected address still yields an empty image on a later turn, provided the context
        // survives.
        QTimer::singleShot(0, this, [fetch] {
            if (fetch.wanted())
                fetch.done(QImage());
        });
        return;
    }
    m_pictureQueue.push_back(std::move(fetch));
    startPictureFetches();
}

void CloudClient::startPictureFetches()
{
    // Entries that are no longer wanted are dropped without taking a slot, so a removed list cell
    // never blocks the queue.
    while (m_picturesInFlight < MaxPictureFetches && !m_pictureQueue.empty()) {
        PictureFetch fetch = std::move(m_pictureQueue.front());
        m_pictureQueue.pop_front();
        if (!fetch.wanted())
            continue;
        ++m_picturesInFlight;
        httpGet(fetch.url, [this, fetch](QNetworkReply *r) {
            // The slot is freed and the queue refilled before this picture is delivered. A failed
            // transfer, or data QImage cannot decode, gives a null image.
            --m_picturesInFlight;
            startPictureFetches();
            if (fetch.wanted())
                fetch.done(r->error() == QNetworkReply::NoError ? QImage::fromData(r->readAll()) : QImage());
        });
    }
}
