/*
 * Runs the cloud server: the HTTP front end hands each request to serve(), which decodes it into a
 * CloudRequest, picks an injected fault by the longest matching path prefix, gets a reply from the
 * API or the pages, and writes it. Replies that cannot go out at once (stalled, slowed, answered
 * later, or waiting on queued sign-in records) are kept in m_pending by id, with their responder
 * and a guarded socket pointer, and a disconnect drops them. While the store has queued sign-ins,
 * kept replies collect in m_awaitingCommit and all go out after one commit. Each listen or set-up
 * call opens the database first, and it is opened only once.
 */
#include "CloudServer.h"

#include "ActivationCode.h"
#include "CloudAdmin.h"
#include "CloudHttpGuard.h"
#include "CloudHttpServer.h"
#include "CloudPages.h"
#include "CloudPasswordHash.h"
#include "CloudTcpServer.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QTimer>
#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// How long a reply may wait for other sign-ins to share its commit.
constexpr int GroupCommitMs = 5;
// An activation that asks the device answers within this; the client waits longer.
constexpr int DeviceCheckMs = 6000;

// Used only for the request hook's record and the debug log. Methods without a case here show as
// "OTHER".
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    default:
        return "OTHER";
    }
}

// Addresses in replies are built from the Host header: a name or address and a port, nothing else.
bool isHostHeader(const QByteArray &host)
{
    // Accepts up to 255 characters of letters, digits, '.', '-', ':' and brackets, so "[::1]:8080"
    // or "example.com:80" pass. A header with '/', '@' or a space makes serve() fall back to
    // baseUrl().
    return !host.isEmpty() && host.size() <= 255
        && std::all_of(host.cbegin(), host.cend(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'
                   || c == ':' || c == '[' || c == ']';
           });
}

// "/api.php/User/login" of "/api.php/User/login/account/A/password/D".
QString loggedPath(const QStringList &segments)
{
    // For an API path only the first three segments are logged, because later segments carry
    // values. For example, api.php, User, login, account, A gives "/api.php/User/login". Other
    // paths are logged whole.
    const bool api = segments.value(0) == u"api.php";
    return u'/' + (api ? segments.mid(0, 3) : segments).join(u'/');
}

void writeResponse(QHttpServerResponder &responder, const CloudResponse &response)
{
    // Replies can carry digests and device passwords: only their size is logged.
    qCDebug(lcCloudServer) << "reply" << response.httpStatus << response.body.size() << "bytes";
    // The numeric status in CloudResponse is cast straight to Qt's enum.
    const auto status = static_cast<QHttpServerResponder::StatusCode>(response.httpStatus);
    if (response.headers.isEmpty()) {
        responder.write(response.body, response.contentType, status);
        return;
    }
    // QHttpServerResponder takes extra headers only as an initializer list.
    const auto &[name, value] = response.headers.first();
    responder.write(response.body, {{"Content-Type", response.contentType}, {name, value}}, status);
}

} // namespace

// m_api is built from m_store, and m_relay from both. The members must therefore stay declared in
// the order store, api, relay.
CloudServer::CloudServer(QObject *parent)
    : QObject(parent)
    , m_api(m_store)
    , m_relay(new CloudRelay(m_store, m_api.throttle(), this))
{
    // Every request reaches serve() together with its responder and the socket it came on.
    m_http = new CloudHttpServer(
        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder,
               QTcpSocket *socket) { serve(request, std::move(responder), socket); },
        this);
    // Only the device's own addresses: at one given for any device, a device
    // that took the password could be another one than this MAC's.
    m_api.setDeviceCheck([this](const QString &mac, const QString &password,
                                std::function<void(DeviceLogin::Outcome)> done) {
        // The check signs in to the device with the password and reaches only the addresses the
        // relay holds for this MAC. m_search is passed as it stands at check time, which is null
        // until enableDeviceSearch() has run.
        auto *login = new DeviceLogin(password.toUtf8(), mac, [this, mac] { return m_relay->ownTargetsFor(mac); },
                                      m_search, m_limits.relayBufferBytes, this);
        // A 6 s deadline. The activating client waits longer, so the outcome can still reach it.
        login->setDeadline(DeviceCheckMs);
        // Once the outcome is reported, the login is deleted through deleteLater and `done` gets
        // the outcome.
        connect(login, &DeviceLogin::finished, this, [login, done](DeviceLogin::Outcome outcome) {
            login->deleteLater();
            done(outcome);
        });
        login->start();
    });
}

// m_http and m_relay are deleted here rather than left to QObject. Children go only in ~QObject,
// which runs after m_store and m_api, the objects the relay refers to, are destroyed.
CloudServer::~CloudServer()
{
    // Kept responders refer to sockets that the HTTP server owns.
    m_pending.clear();
    delete m_http;
    delete m_relay;
}

bool CloudServer::openDatabase(const QString &databaseName, const QString &driver,
                                const QString &options)
{
    CloudDatabase database;
    database.driver = driver;
    database.name = databaseName;
    database.options = options;
    return openDatabase(database);
}

// Opened once. Later calls return true without looking at `database`, so the first call's settings
// stay.
bool CloudServer::openDatabase(const CloudDatabase &database)
{
    if (m_databaseOpen)
        return true;
    m_databaseOpen = m_store.open(database);
    if (!m_databaseOpen)
        m_error = m_store.errorString();
    return m_databaseOpen;
}

// Limits are copied into the relay and the API's throttle now. listen() copies m_limits into the
// TCP server and its guards, so a later change reaches those only through a later listen().
void CloudServer::setLimits(const CloudLimits &limits)
{
    m_limits = limits;
    m_relay->setLimits(limits);
    m_api.throttle().setLimits(limits);
}

void CloudServer::setTls(const QSslConfiguration &configuration)
{
    m_tls = configuration;
    m_relay->setTls(configuration);
}

bool CloudServer::listen(const QHostAddress &address, quint16 port)
{
    if (!openDatabase())
        return false;
    // The TCP server is parented to the HTTP server; when listening fails it is deleted here
    // instead.
    auto *tcp = new CloudTcpServer(m_limits, m_http);
    if (m_tls)
        tcp->setTls(*m_tls);
    // Each admitted connection gets a guard built from the copy of the limits taken when listen()
    // ran.
    tcp->setAdmitted([limits = m_limits](QTcpSocket *socket) { new CloudHttpGuard(socket, limits); });
    // A refused connection gets a ready-made 503 reply.
    tcp->setRefusal([](QTcpSocket *socket) {
        socket->write(CloudHttpGuard::errorResponse(503, "Service Unavailable"));
    });
    if (!tcp->listen(address, port)) {
        m_error = QStringLiteral("cannot listen on %1:%2: %3")
                      .arg(address.toString())
                      .arg(port)
                      .arg(tcp->errorString());
        delete tcp;
        return false;
    }
    // The server is bound only after a successful listen. The port is read back, so port 0 yields
    // the port the system chose.
    m_http->bind(tcp);
    m_port = tcp->serverPort();
    m_address = address;
    return true;
}

bool CloudServer::listenRelay(const QHostAddress &address, quint16 port)
{
    if (!openDatabase())
        return false;
    if (m_relay->listen(address, port))
        return true;
    m_error = m_relay->errorString();
    return false;
}

quint16 CloudServer::relayPort() const
{
    return m_relay->port();
}

QString CloudServer::baseUrl() const
{
    const QString host = m_address.protocol() == QAbstractSocket::IPv6Protocol
        ? u'[' + m_address.toString() + u']'
        : m_address.toString();
    return QStringLiteral("%1://%2:%3").arg(scheme(), host).arg(m_port);
}

void CloudServer::setFault(const CloudFault &fault)
{
    m_fault = fault;
}

void CloudServer::setFault(const QString &pathPrefix, const CloudFault &fault)
{
    m_pathFaults.append({pathPrefix, fault});
}

void CloudServer::clearFaults()
{
    m_fault = {};
    m_pathFaults.clear();
}

void CloudServer::setRelayFault(const RelayFault &fault)
{
    m_relay->setFault(fault);
}

void CloudServer::addRelayDevice(const QHostAddress &address, quint16 port, const QString &mac)
{
    m_relay->addTarget({address.toString(), port, ActivationCode::normalizedMac(mac).toLower()});
}

// Started once; a second call returns true. The unique_ptr frees a search whose start() failed, so
// only a running search is handed to the relay and parented here. A first search goes out at once.
bool CloudServer::enableDeviceSearch(quint16 searchPort, quint16 devicePort)
{
    if (m_search)
        return true;
    auto search = std::make_unique<CloudDeviceSearch>(searchPort, devicePort);
    if (!search->start())
        return false;
    m_search = search.release();
    m_search->setParent(this);
    m_relay->setSearch(m_search);
    m_search->search();
    return true;
}

// The global fault applies unless some prefix matches. Among matches the longest wins, and on
// equal lengths the first one added stays because of the strict >. For example, prefixes
// "/api.php" and "/api.php/User" on "/api.php/User/login" choose the second. An empty prefix
// matches every path and overrides the global fault.
CloudFault CloudServer::faultFor(const QString &path) const
{
    CloudFault chosen = m_fault;
    qsizetype longest = -1;
    for (const auto &[prefix, fault] : m_pathFaults) {
        if (path.startsWith(prefix) && prefix.size() > longest) {
            chosen = fault;
            longest = prefix.size();
        }
    }
    return chosen;
}

void CloudServer::serve(const QHttpServerRequest &request, QHttpServerResponder &&responder,
                         QTcpSocket *socket)
{
    // The path stays percent-encoded so that pathSegments() can decode each segment alone.
    const QByteArray encodedPath = request.url().path(QUrl::FullyEncoded).toUtf8();
    const CloudSeenRequest seen{methodName(request.method()), encodedPath,
                                request.value("Content-Type"), request.body()};
    // The hook sees the request before any parsing or fault.
    if (m_requestHook)
        m_requestHook(seen);

    CloudRequest parsed;
    parsed.post = request.method() == QHttpServerRequest::Method::Post;
    parsed.segments = CloudRequestParse::pathSegments(encodedPath, &parsed.validText);
    // Bodies can hold a plain password (registration) and API paths digests
    // and new passwords: only the operation and the body's size are logged.
    qCDebug(lcCloudServer) << seen.method << loggedPath(parsed.segments) << seen.body.size() << "bytes";
    parsed.remoteIp = request.remoteAddress().toString();
    const QByteArray host = request.value("Host");
    // Addresses in replies follow the Host header the client used, or else the listening address.
    parsed.baseUrl = isHostHeader(host) ? scheme() + QStringLiteral("://") + QString::fromLatin1(host)
                                        : baseUrl();
    // Multipart bodies are parsed for any method; other bodies only for POST.
    if (seen.contentType.startsWith("multipart/form-data"))
        CloudRequestParse::multipartForm(seen.contentType, seen.body, parsed.fields, parsed.files,
                                         &parsed.validText);
    else if (parsed.post)
        parsed.fields = CloudRequestParse::urlEncodedForm(seen.body, &parsed.validText);

    // Faults match on the decoded segments joined again. An escaped '/' inside a segment therefore
    // counts as a separator here.
    const CloudFault fault = faultFor(u'/' + parsed.segments.join(u'/'));
    // A stalled request is kept with no reply until its connection ends.
    if (fault.kind == CloudFault::Kind::Stall) {
        keep(std::move(responder), socket);
        return;
    }
    // respond() runs even when a fault then replaces its reply, so its effects on the store still
    // happen.
    const CloudResponse response = applyFault(fault, request, respond(parsed));
    // A deferred reply keeps its responder and answers through send() whenever its callback fires.
    if (response.later) {
        const quint64 id = keep(std::move(responder), socket);
        response.later([this, id](const CloudResponse &answer) { send(id, answer); });
        return;
    }
    if (fault.kind == CloudFault::Kind::Slow) {
        const quint64 id = keep(std::move(responder), socket);
        QTimer::singleShot(fault.delayMs, this, [this, id, response] { send(id, response); });
        return;
    }
    // While sign-ins are queued, even a ready reply waits for the commit. It then never reports a
    // sign-in the database does not yet hold.
    if (m_store.hasQueuedLogins()) {
        send(keep(std::move(responder), socket), response);
        return;
    }
    writeResponse(responder, response);
    // Sent now, not when the event loop next gets to this socket: under
    // load that is after every other request waiting to be read.
    socket->flush();
}

void CloudServer::send(quint64 id, const CloudResponse &response)
{
    if (!m_store.hasQueuedLogins()) {
        sendKept(id, response);
        return;
    }
    // The commit waits until the event loop has handled what else came in
    // with this request, so that their sign-ins share it; but no longer than
    // a few milliseconds, as slow requests (a first sign-in's password
    // check) would hold every reply of the round to its end.
    if (m_awaitingCommit.isEmpty()) {
        m_commitDue.setRemainingTime(GroupCommitMs);
        QMetaObject::invokeMethod(this, &CloudServer::commitAndSend, Qt::QueuedConnection);
    }
    m_awaitingCommit.append({id, response});
    if (m_commitDue.hasExpired())
        commitAndSend();
}

// One commit for every waiting reply. A failed commit is only logged, and the replies still go
// out. std::exchange empties the list before sending, so a send() that re-enters during the loop
// starts a new round.
void CloudServer::commitAndSend()
{
    if (m_awaitingCommit.isEmpty())
        return;
    if (!m_store.commitQueuedLogins())
        qCWarning(lcCloudServer) << "sign-in records not stored:" << m_store.errorString();
    for (const auto &[id, response] : std::exchange(m_awaitingCommit, {}))
        sendKept(id, response);
}

// The QPointer is null once the socket is gone; the entry is erased either way.
void CloudServer::sendKept(quint64 id, const CloudResponse &response)
{
    const auto pending = m_pending.find(id);
    if (pending == m_pending.end())
        return;
    if (pending->second.socket) {
        writeResponse(*pending->second.responder, response);
        pending->second.socket->flush();
    }
    m_pending.erase(pending);
}

CloudResponse CloudServer::respond(const CloudRequest &request)
{
    if (auto reply = m_api.handle(request))
        return *reply;
    if (auto page = CloudPages::handle(request, m_store))
        return *page;
    return CloudResponse::notFound();
}

CloudResponse CloudServer::applyFault(const CloudFault &fault, const QHttpServerRequest &request,
                                       CloudResponse response) const
{
    switch (fault.kind) {
    case CloudFault::Kind::Http500: {
        CloudResponse failed = CloudResponse::bytes("Internal Server Error", "text/plain");
        failed.httpStatus = 500;
        return failed;
    }
    case CloudFault::Kind::BadJson:
        return CloudResponse::json(R"({"status":"1","info":"broken)");
    case CloudFault::Kind::NotObject:
        return CloudResponse::json(R"(["1","success"])");
    case CloudFault::Kind::Refuse:
        return CloudResponse::json(CloudReply::refuse(fault.info));
    case CloudFault::Kind::RedirectLoop: {
        // A new query each hop, so that no client takes it for a plain repeat.
        const QUrlQuery query(request.url());
        const int hop = query.queryItemValue(QStringLiteral("hop")).toInt() + 1;
        return CloudResponse::redirect(request.url().path(QUrl::FullyEncoded).toUtf8()
                                       + "?hop=" + QByteArray::number(hop));
    }
    case CloudFault::Kind::None:
    case CloudFault::Kind::Slow:
    case CloudFault::Kind::Stall:
        break;
    }
    return response;
}

// Ids only grow, so a kept reply is never mixed up with a later one. m_watched connects each
// socket's disconnected signal once, however many replies it holds.
quint64 CloudServer::keep(QHttpServerResponder &&responder, QTcpSocket *socket)
{
    const quint64 id = m_nextPending++;
    m_pending.emplace(id, Pending{socket, std::make_unique<QHttpServerResponder>(std::move(responder))});
    if (!m_watched.contains(socket)) {
        m_watched.insert(socket);
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
            m_watched.remove(socket);
            dropPendingOf(socket);
        });
    }
    return id;
}

void CloudServer::dropPendingOf(QTcpSocket *socket)
{
    std::erase_if(m_pending, [socket](const auto &entry) { return entry.second.socket == socket; });
}

qint64 CloudServer::addAccount(const QString &account, const QString &password,
                                const CloudAccountInfo &info)
{
    if (!openDatabase())
        return 0;
    // The plain password is first turned into the digest a client sends (cloudPasswordDigest), and
    // that digest is hashed. A sign-in with the same password then matches.
    return m_store.addAccount(account, CloudPasswordHash::make(cloudPasswordDigest(password)), info,
                              QDateTime::currentSecsSinceEpoch());
}

bool CloudServer::addDevice(const QString &mac, const QString &pass, const QString &name)
{
    if (!openDatabase())
        return false;
    CloudDevice device;
    // MACs are stored normalized and lower-cased. One that normalizes to empty is refused before
    // it reaches the store.
    device.mac = ActivationCode::normalizedMac(mac).toLower();
    device.password = pass;
    device.name = name;
    device.createTime = QDateTime::currentSecsSinceEpoch();
    return !device.mac.isEmpty() && m_store.addDevice(device);
}

// Does not open the database. Returns false when the account is unknown or no device row has that
// MAC.
bool CloudServer::activateDevice(const QString &mac, const QString &account)
{
    const auto owner = m_store.account(account);
    return owner
        && m_store.setDeviceOwner(ActivationCode::normalizedMac(mac).toLower(), owner->id,
                                  QDateTime::currentSecsSinceEpoch());
}

bool CloudServer::addAnswer(const QString &account, const QString &msg)
{
    const auto owner = m_store.account(account);
    if (!owner)
        return false;
    CloudFeedback answer;
    answer.uid = owner->id;
    answer.msg = msg;
    // FromMaker is the kind that inbox() counts as unread until markAnswersRead() runs.
    answer.kind = CloudFeedback::FromMaker;
    answer.createTime = QDateTime::currentSecsSinceEpoch();
    return m_store.addFeedback(answer) != 0;
}
