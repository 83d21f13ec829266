/*
 * Keeps one TCP link to a device, either straight over the LAN or through a relay, and tracks its
 * link state. TcpClient's signals drive the handle methods, and those move the state through
 * setLinkState, which sends the password on connect and closes the link on refusal. Until the
 * device accepts, it answers "OK" or "NO" ahead of its reply stream; handleReceive takes that
 * answer off and feeds the rest to m_replyStream. A link that drops is retried on one timer whose
 * delay doubles up to m_retryLastMs, and the delay starts over on setRoute or when the link goes
 * Online.
 */
#include "DeviceSession.h"

#include "DeviceRequest.h"
#include "TcpClient.h"

#include <QAbstractEventDispatcher>
#include <QTcpSocket>
#include <QTimerEvent>

#include <utility>

namespace {
// This address means "no relay host": the relay route then neither connects nor retries.
const QString RemoteNone = QStringLiteral("0.0.0.0");
}

DeviceSession::DeviceSession(QObject *parent)
    : QObject(parent)
    , m_tcpClient(new TcpClient(this))
{
    connect(m_tcpClient, &TcpClient::connecting, this, [this] { setLinkState(LinkState::Connecting); });
    connect(m_tcpClient, &TcpClient::connected, this, &DeviceSession::handleConnect);
    connect(m_tcpClient, &TcpClient::disconnected, this, &DeviceSession::handleDisconnect);
    connect(m_tcpClient, &TcpClient::errorOccurred, this, &DeviceSession::handleTcpError);
    connect(m_tcpClient, &TcpClient::received, this, &DeviceSession::handleReceive);
}

DeviceSession::~DeviceSession()
{
    // Close while the session is whole, so its disconnect handling runs;
    // then the client must not call back into a half-destroyed owner.
    m_tcpClient->disconnectFromHost();
    m_tcpClient->disconnect(this);
}

void DeviceSession::setRoute(LinkRoute style)
{
    // A route chosen anew starts its retries from the beginning.
    m_retry.stop();
    m_retryMs = RetryFirstMs;
    m_route = style;
    // Any other case (None, or Relay with no host) sets the state directly, so no linkStateChanged
    // is emitted here.
    if (m_route == LinkRoute::Lan || (m_route == LinkRoute::Relay && m_relayHost != RemoteNone)) {
        connectByRoute();
        return;
    }
    m_linkState = LinkState::Disconnected;
    m_tcpClient->disconnectFromHost();
}

void DeviceSession::connectByRoute()
{
    // The third argument is true only when the relay host equals m_tlsHost, ignoring case; an
    // empty m_tlsHost never makes it true.
    if (m_route == LinkRoute::Lan)
        m_tcpClient->connectToHost(m_lanAddress, lanPort());
    else if (m_route == LinkRoute::Relay && m_relayHost != RemoteNone)
        m_tcpClient->connectToHost(m_relayHost, m_relayPort,
                                   !m_tlsHost.isEmpty() && m_relayHost.compare(m_tlsHost, Qt::CaseInsensitive) == 0);
}

void DeviceSession::setLinkState(LinkState state)
{
    m_linkState = state;
    if (state == LinkState::Online)
        m_retryMs = RetryFirstMs;
    // With route None the state is only stored and signalled. PasswordError closes both routes,
    // but NotAvailable closes only a relay link.
    if (m_route != LinkRoute::None) {
        if (state == LinkState::Unverified) {
            m_tcpClient->setKeepAlive(true);
            sendPasswordLine(m_password);
        } else if (state == LinkState::PasswordError || (m_route == LinkRoute::Relay && state == LinkState::NotAvailable)) {
            m_tcpClient->disconnectFromHost();
        }
    }
    emit linkStateChanged(m_route, m_linkState);
}

void DeviceSession::setPassword(const QString &password)
{
    m_password = password;
    // A plain password clears any sealed one, so the next connect sends it instead of refusing.
    m_sealedPassword.clear();
    m_sealedKeyCheck.clear();
}

void DeviceSession::setSealedPassword(const QString &sealed, const QString &keyCheck)
{
    m_sealedPassword = sealed;
    m_sealedKeyCheck = keyCheck;
}

void DeviceSession::handleConnect()
{
    dropReceived();
    if (!m_sealedPassword.isEmpty()) {
        // Sending what this computer cannot read would be sending garbage.
        setLinkState(LinkState::PasswordError);
        return;
    }
    setLinkState(LinkState::Unverified);
    // The window lets handleDisconnect tell a close that refuses the password from a close that
    // comes after it.
    if (m_route == LinkRoute::Lan || m_route == LinkRoute::Relay)
        m_passwordWindow.start();
}

void DeviceSession::handleDisconnect()
{
    dropReceived();
    if (m_route != LinkRoute::None)
        emit linkClosed();
    switch (m_route) {
    case LinkRoute::Lan:
        m_passwordWindow.stop();
        // Only a device that has not accepted the password yet can have
        // refused it by closing; one that said "OK" and then went away (a
        // restart) is disconnected and tried again.
        if (m_linkState == LinkState::Unverified && !m_passwordWindow.exceeded())
            setLinkState(LinkState::PasswordError);
        else if (m_linkState != LinkState::PasswordError)
            setLinkState(LinkState::Disconnected);
        // Only a plain disconnect retries; a refused password waits for setRoute.
        if (m_linkState == LinkState::Disconnected)
            retryLater();
        break;
    case LinkRoute::Relay:
        // setLinkState already closed the link for these two states, so they are kept and no retry
        // is scheduled.
        if (m_linkState != LinkState::PasswordError && m_linkState != LinkState::NotAvailable) {
            setLinkState(LinkState::Disconnected);
            retryLater();
        }
        break;
    case LinkRoute::None:
        break;
    }
}

void DeviceSession::dropReceived()
{
    m_replyStream.clear();
    m_answerHead.clear();
}

void DeviceSession::handleTcpError(TcpError error)
{
    // SetupFailed gives up without a retry; ConnectFailed retries.
    if (error == TcpError::SetupFailed)
        setLinkState(LinkState::Disconnected);
    else if (error == TcpError::ConnectFailed) {
        setLinkState(LinkState::ConnectFailed);
        retryLater();
    }
}

void DeviceSession::retryLater()
{
    // Only one retry is ever pending, and none without a route or a relay host.
    if (m_retry.isActive() || m_route == LinkRoute::None || (m_route == LinkRoute::Relay && m_relayHost == RemoteNone))
        return;
    // Starting from first delay d, successive waits are d, 2d, 4d, and so on until m_retryLastMs
    // is reached.
    m_retry.start(std::min(m_retryMs, m_retryLastMs), this);
    m_retryMs = std::min(2 * m_retryMs, m_retryLastMs);
}

void DeviceSession::reconnectLater()
{
    // The route is cleared while closing, so a close reported during this call emits no linkClosed
    // and schedules no retry. The route is then restored and exactly one retry is scheduled.
    const LinkRoute route = std::exchange(m_route, LinkRoute::None);
    m_linkState = LinkState::Disconnected;
    m_tcpClient->disconnectFromHost();
    m_route = route;
    retryLater();
}

int DeviceSession::msToRetry() const
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread());
    // Returns -1 when no retry is pending or the thread has no dispatcher.
    return m_retry.isActive() && dispatcher ? dispatcher->remainingTime(m_retry.timerId()) : -1;
}

void DeviceSession::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_retry.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_retry.stop();
    connectByRoute();
}

void DeviceSession::handleReceive(const QByteArray &ABuf)
{
    // A held "O" or "N" is joined to the new data: "O" followed by "K12" becomes "OK12".
    QByteArray bytes = m_answerHead.isEmpty() ? ABuf : std::exchange(m_answerHead, {}) + ABuf;
    // An exact "NO" or "OK" counts in any state.
    if (bytes == "NO") {
        setLinkState(LinkState::PasswordError);
        return;
    }
    if (bytes == "OK") {
        setLinkState(LinkState::Online);
        return;
    }
    // Split or joined answers are looked for only while Unverified.
    if (m_linkState == LinkState::Unverified) {
        // Until it has answered, the device's stream starts with the answer,
        // which a relay or the network may cut or join to the next frame.
        if (bytes == "O" || bytes == "N") {
            m_answerHead = bytes;
            return;
        }
        if (bytes.startsWith("NO")) {
            setLinkState(LinkState::PasswordError);
            return;
        }
        if (bytes.startsWith("OK")) {
            setLinkState(LinkState::Online);
            // The bytes after the answer are stream data: "OKab" goes Online and feeds "ab".
            bytes.remove(0, 2);
        }
    }
    // Each payload goes to the handler if one is set, and to the signal otherwise.
    for (const QByteArray &payload : m_replyStream.feed(bytes)) {
        if (m_replyHandler)
            m_replyHandler(payload);
        else
            emit replyReceived(payload);
    }
}

qintptr DeviceSession::socketDescriptor() const
{
    const QTcpSocket *socket = m_tcpClient->socket();
    return socket ? socket->socketDescriptor() : -1;
}

bool DeviceSession::sendFrame(const QByteArray &Buf)
{
    if (m_linkState != LinkState::Unverified && m_linkState != LinkState::Online)
        return false;
    if (!m_tcpClient->send(Buf))
        return false;
    // The byte at index 5 goes into a static field shared by every session.
    if (Buf.size() > 5)
        DeviceRequest::lastSentCode = quint8(Buf[5]);
    return true;
}

bool DeviceSession::sendPasswordLine(const QString &line)
{
    // The password is sent only while the link is Unverified.
    return m_linkState == LinkState::Unverified && m_tcpClient->sendLine(line);
}
