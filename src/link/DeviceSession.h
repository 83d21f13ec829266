#pragma once
// The link to one device, without any widget: where to connect (LAN or
// relay), the password exchange, the link state and the reply frames. The
// device list's rows show it; the command line drives it directly.

#include "DeviceRecords.h"
#include "DurationCheck.h"
#include "Framing.h"
#include "Ports.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class TcpClient;
enum class TcpError : quint8;

// How a session reaches its device: directly on the LAN or through the cloud relay.
enum class LinkRoute : quint8 { Lan = 0, Relay = 1, None = 2 };

// Ordinals are kept: they are compared and stored as numbers.
enum class LinkState : quint8 {
    Unverified = 0,
    Connecting = 1,
    Disconnected = 2,
    PasswordError = 3,
    TimedOut = 4,
    Online = 5,
    Offline = 6,
    NotAvailable = 7,
    ConnectFailed = 8,
};

class DeviceSession : public QObject
{
    Q_OBJECT

public:
    // A LAN link that closes this soon after it stood means a refused password.
    static constexpr quint32 PasswordWindowMs = 1200;
    // A link that fell or could not be made (on the LAN or through the relay)
    // is tried again by itself: after the first wait, then twice as long each
    // time up to the last. A refused password is not tried again.
    static constexpr int RetryFirstMs = 1000;
    static constexpr int RetryLastMs = 30000;

    explicit DeviceSession(QObject *parent = nullptr);
    ~DeviceSession() override;

    // Connects (LAN, remote) or disconnects (default). With no link to make
    // the state becomes LinkState::Disconnected without a linkStateChanged.
    void setRoute(LinkRoute style);
    // For an owner that gave up on the link (a refused password, a device
    // that stopped answering): closes it without a report and connects
    // again by the same route after the back-off, as after a fall.
    void reconnectLater();
    // Milliseconds until the next attempt of the back-off; -1 when none waits.
    int msToRetry() const;
    // The longest wait of the back-off (RetryLastMs unless set).
    void setRetryLastMs(int ms) { m_retryLastMs = ms; }
    LinkRoute route() const { return m_route; }
    LinkState linkState() const { return m_linkState; }
    void setLinkState(LinkState state);

    // A request frame (Framing::packRequest); only in LinkState::Unverified or
    // LinkState::Online. Records its command code in DeviceRequest::lastSentCode.
    bool sendFrame(const QByteArray &Buf);
    // A text line; only in LinkState::Unverified (the password).
    bool sendPasswordLine(const QString &line);
    // The link's socket, -1 without one.
    qintptr socketDescriptor() const;
    // For an owner that keeps a thousand sessions: every reply goes to
    // `handler` by a direct call, in place of replyReceived, whose dispatch
    // cost the gateway more than its handling of the reply.
    void setReplyHandler(std::function<void(const QByteArray &)> handler) { m_replyHandler = std::move(handler); }

    // The LAN address and port; the port is the program's LAN port unless set.
    QString lanAddress() const { return m_lanAddress; }
    void setLanAddress(const QString &ip) { m_lanAddress = ip; }
    quint16 lanPort() const { return m_lanPort ? m_lanPort : Ports::deviceTcp; }
    void setLanPort(quint16 port) { m_lanPort = port; }
    // The relay's address and port.
    QString relayHost() const { return m_relayHost; }
    void setRelayHost(const QString &host) { m_relayHost = host; }
    quint16 relayPort() const { return m_relayPort; }
    void setRelayPort(quint16 port) { m_relayPort = port; }
    // Relay links to this host speak TLS (CloudTls::relayHost); empty: none do.
    void setTlsHost(const QString &host) { m_tlsHost = host; }

    QString password() const { return m_password; }
    // A password given here replaces a sealed one.
    void setPassword(const QString &password);
    // A stored password this computer cannot read: kept for the next save;
    // the session sends no password and reports LinkState::PasswordError instead.
    void setSealedPassword(const QString &sealed, const QString &keyCheck);
    QString sealedPassword() const { return m_sealedPassword; }
    QString sealedKeyCheck() const { return m_sealedKeyCheck; }

protected:
    void timerEvent(QTimerEvent *event) override;

signals:
    // After every state change, once the change's own steps are done.
    void linkStateChanged(LinkRoute style, LinkState state);
    // The payload of every reply frame (unless a reply handler takes them);
    // frames cut across TCP segments arrive whole.
    void replyReceived(const QByteArray &payload);
    // An established link closed.
    void linkClosed();

private:
    void handleConnect();
    void handleDisconnect();
    void handleTcpError(TcpError error);
    void handleReceive(const QByteArray &ABuf);
    void dropReceived();
    // Waits, then connects again by the same route; the wait grows each time.
    // A wait already running is kept.
    void retryLater();
    void connectByRoute();

    TcpClient *m_tcpClient;
    // A timer object and its connection for each of a thousand sessions
    // would cost more than the session's own state.
    QBasicTimer m_retry;
    int m_retryMs = RetryFirstMs;
    int m_retryLastMs = RetryLastMs;
    DurationCheck m_passwordWindow{PasswordWindowMs};
    LinkRoute m_route = LinkRoute::None;
    LinkState m_linkState = LinkState::Disconnected;
    Framing::ReplyStream m_replyStream;
    std::function<void(const QByteArray &)> m_replyHandler;
    // The first letter of a password answer cut from the second.
    QByteArray m_answerHead;
    QString m_password = DefaultDevicePassword;
    QString m_sealedPassword;
    QString m_sealedKeyCheck;
    QString m_lanAddress;
    quint16 m_lanPort = 0;
    QString m_relayHost;
    quint16 m_relayPort = 0;
    QString m_tlsHost;
};
