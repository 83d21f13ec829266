#pragma once
// tavorin-cloud in one object: the HTTP API on QtHttpServer, its database,
// the pages and pictures, the relay to the devices, and faults on demand.
// Tests run it in process on 127.0.0.1; main.cpp wraps it for the command line.

#include "CloudApi.h"
#include "CloudDeviceSearch.h"
#include "CloudFault.h"
#include "CloudLimits.h"
#include "CloudRelay.h"
#include "CloudStore.h"
#include "Ports.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class CloudHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;

// One request as it arrived, for tests of what a client sends.
struct CloudSeenRequest {
    QByteArray method;      // "GET", "POST"
    QByteArray path;        // as sent, still percent-encoded
    QByteArray contentType;
    QByteArray body;
};

class CloudServer : public QObject
{
    Q_OBJECT
public:
    explicit CloudServer(QObject *parent = nullptr);
    ~CloudServer() override;

    // Sizes, times and connection caps; before listen() and listenRelay().
    void setLimits(const CloudLimits &limits);
    const CloudLimits &limits() const { return m_limits; }
    // Default: SQLite in memory. Opened by listen() when not opened before.
    bool openDatabase(const QString &databaseName = QStringLiteral(":memory:"),
                      const QString &driver = QStringLiteral("QSQLITE"),
                      const QString &options = {});
    bool openDatabase(const CloudDatabase &database);
    // HTTPS and the relay over TLS (CloudTlsFiles); before listen() and listenRelay().
    void setTls(const QSslConfiguration &configuration);
    bool usesTls() const { return m_tls.has_value(); }
    // HTTP; port 0 lets the system choose.
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    bool listenRelay(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 serverPort() const { return m_port; }
    quint16 relayPort() const;
    // "http://127.0.0.1:PORT", https with TLS
    QString baseUrl() const;
    QString errorString() const { return m_error; }

    // Faults: one for every path, or one for the paths that start with `pathPrefix`
    // (decoded, e.g. "/api.php/User/login"); the longest matching prefix wins.
    void setFault(const CloudFault &fault);
    void setFault(const QString &pathPrefix, const CloudFault &fault);
    void clearFaults();
    void setRelayFault(const RelayFault &fault);
    // Where the relay finds devices: an address with the device's MAC when
    // known (any text form), or without, to be tried in turn.
    void addRelayDevice(const QHostAddress &address, quint16 port, const QString &mac = {});
    // The relay's own search for devices, inside the LAN sandbox only; false elsewhere.
    bool enableDeviceSearch(quint16 searchPort = Ports::searchUdp, quint16 devicePort = Ports::deviceTcp);
    void setAutoEnrol(bool on) { m_api.setAutoEnrol(on); }

    CloudStore &store() { return m_store; }
    CloudRelay &relay() { return *m_relay; }

    // Direct set-up for tests and the demo. Accounts take the password itself.
    qint64 addAccount(const QString &account, const QString &password,
                      const CloudAccountInfo &info = {});
    // A device the server knows (not activated); MAC in any text form.
    bool addDevice(const QString &mac, const QString &pass, const QString &name = {});
    // Activates a known device in an account.
    bool activateDevice(const QString &mac, const QString &account);
    // The maker's answer to an account's feedback.
    bool addAnswer(const QString &account, const QString &msg);
    // The demo account and its content (see README.md).
    bool seedDemo();

    // Called with each request as it arrived; the server keeps none of them.
    using RequestHook = std::function<void(const CloudSeenRequest &)>;
    void setRequestHook(RequestHook hook) { m_requestHook = std::move(hook); }

private:
    struct Pending {
        QPointer<QTcpSocket> socket;
        std::unique_ptr<QHttpServerResponder> responder;
    };
    void serve(const QHttpServerRequest &request, QHttpServerResponder &&responder,
               QTcpSocket *socket);
    QString scheme() const { return m_tls ? QStringLiteral("https") : QStringLiteral("http"); }
    CloudFault faultFor(const QString &path) const;
    CloudResponse respond(const CloudRequest &request);
    CloudResponse applyFault(const CloudFault &fault, const QHttpServerRequest &request,
                             CloudResponse response) const;
    quint64 keep(QHttpServerResponder &&responder, QTcpSocket *socket);
    void dropPendingOf(QTcpSocket *socket);
    // Sends a kept reply once the sign-in records it may report are committed.
    void send(quint64 id, const CloudResponse &response);
    void commitAndSend();
    // Sends a kept reply, when its connection is still there.
    void sendKept(quint64 id, const CloudResponse &response);

    CloudStore m_store;
    CloudApi m_api;
    CloudRelay *m_relay;
    CloudDeviceSearch *m_search = nullptr;
    std::map<quint64, Pending> m_pending;
    QSet<QTcpSocket *> m_watched; // sockets whose end drops their pending replies
    quint64 m_nextPending = 0;
    QList<std::pair<quint64, CloudResponse>> m_awaitingCommit; // kept replies, in the order made
    QDeadlineTimer m_commitDue; // when the first of them has waited long enough
    CloudHttpServer *m_http = nullptr;
    bool m_databaseOpen = false;
    quint16 m_port = 0;
    QHostAddress m_address;
    std::optional<QSslConfiguration> m_tls;
    CloudFault m_fault;
    QList<std::pair<QString, CloudFault>> m_pathFaults;
    CloudLimits m_limits;
    RequestHook m_requestHook;
    QString m_error;
};
