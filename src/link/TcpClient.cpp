#include "TcpClient.h"

#include "CloudTls.h"
#include "Wire.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimerEvent>

#include <array>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

Q_LOGGING_CATEGORY(lcTcp, "tavorin.tcp", QtWarningMsg)

TcpClient::TcpClient(QObject *parent) : QObject(parent) {}

void TcpClient::useSocket(bool tls)
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->deleteLater();
    }
    auto *secure = tls ? new QSslSocket(this) : nullptr;
    m_socket = secure ? secure : new QTcpSocket(this);
    m_tls = tls;
    m_socket->setReadBufferSize(ReadBufferSize);
    // Devices and the relay speak raw bytes, which a system proxy (set up
    // for the web) cannot carry; asking for one also blocks this thread on
    // the proxy library for every connection.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpClient::handleDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpClient::handleSocketError);
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpClient::handleReadyRead);
    if (!secure) {
        connect(m_socket, &QTcpSocket::connected, this, &TcpClient::handleConnected);
        return;
    }
    // The handshake gets a connect time-out of its own.
    connect(secure, &QTcpSocket::connected, this, [this] { m_connectTimer.start(ConnectTimeoutMs, this); });
    connect(secure, &QSslSocket::encrypted, this, &TcpClient::handleConnected);
}

TcpClient::~TcpClient()
{
    disconnectFromHost();
    // The socket dies after this object's signals are gone; it must not call back.
    if (m_socket)
        m_socket->disconnect(this);
}

bool TcpClient::connectToHost(const QString &host, quint16 port, bool tls)
{
    disconnectFromHost();
    if (host.trimmed().isEmpty() || port == 0) {
        emit errorOccurred(TcpError::SetupFailed);
        return false;
    }
    if (!m_socket || tls != m_tls)
        useSocket(tls);
    emit connecting();
    m_connectTimer.start(ConnectTimeoutMs, this);
    if (m_tls) {
        auto *secure = static_cast<QSslSocket *>(m_socket);
        secure->setSslConfiguration(CloudTls::clientConfiguration());
        secure->connectToHostEncrypted(host, port);
    } else {
        // Unbuffered: handleReadyRead takes the bytes straight from the kernel.
        m_socket->connectToHost(host, port, QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    return true;
}

void TcpClient::disconnectFromHost()
{
    m_connectTimer.stop();
    if (!m_socket || m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    // Hand what is queued to the kernel, then close at once, so the close
    // report arrives before this call returns.
    m_socket->flush();
    m_socket->abort();
}

bool TcpClient::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState
        && (!m_tls || static_cast<const QSslSocket *>(m_socket)->isEncrypted());
}

bool TcpClient::send(const QByteArray &payload)
{
    return write(payload, false);
}

bool TcpClient::sendLine(const QString &text)
{
    return write(Wire::passwordBytes(text) + "\r\n", true);
}

bool TcpClient::write(const QByteArray &bytes, bool textLine)
{
    if (!isConnected())
        return false;
    if (!writeBytes(bytes)) {
        disconnectFromHost();
        emit errorOccurred(TcpError::SendFailed);
        return false;
    }
    // The trace text is built only when the category is on.
    qCDebug(lcTcp).noquote().nospace()
        << u"TCP发送："
        << (textLine ? QString::fromUtf8(bytes.chopped(2)) : QString::fromLatin1(bytes.toHex(' ').toUpper()));
    return true;
}

bool TcpClient::writeBytes(const QByteArray &bytes)
{
    // What the kernel takes at once goes to it directly while nothing waits
    // before it: QAbstractSocket gives every socket a 32 kB buffer on its
    // first write and keeps it, which a thousand links of short frames pay
    // in memory. A refused or short send leaves the rest to the socket,
    // which also reports a broken link. A TLS link's bytes must pass the
    // encryption, so they always go through the socket.
    qsizetype sent = 0;
    const qintptr fd = m_socket->socketDescriptor();
    if (!m_tls && fd >= 0 && m_socket->bytesToWrite() == 0) {
        const ssize_t taken = ::send(int(fd), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        sent = taken > 0 ? qsizetype(taken) : 0;
    }
    const qsizetype rest = bytes.size() - sent;
    return rest == 0 || m_socket->write(bytes.constData() + sent, rest) == rest;
}

void TcpClient::setKeepAlive(bool on)
{
    if (on == m_keepAlive)
        return;
    m_keepAlive = on;
    applyKeepAlive();
}

void TcpClient::applyKeepAlive()
{
    // Failures are of no consequence to the link: the values are a hint.
    const qintptr fd = m_socket ? m_socket->socketDescriptor() : -1;
    if (fd < 0)
        return;
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, m_keepAlive ? 1 : 0);
    if (!m_keepAlive)
        return;
    const int idle = KeepAliveTimeSec;
    const int interval = KeepAliveIntervalSec;
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
}

void TcpClient::handleConnected()
{
    m_connectTimer.stop();
    emit connected();
}

void TcpClient::handleDisconnected()
{
    // A failed TLS handshake may close the connection before it reports the error.
    if (m_connectTimer.isActive()) {
        failAttempt();
        return;
    }
    setKeepAlive(false);
    emit disconnected();
}

void TcpClient::handleSocketError()
{
    // Errors of an open link end in `disconnected`; only a failed attempt is reported here.
    if (m_connectTimer.isActive())
        failAttempt();
}

void TcpClient::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_connectTimer.timerId())
        failAttempt();
    else
        QObject::timerEvent(event);
}

void TcpClient::failAttempt()
{
    m_connectTimer.stop();
    if (m_socket->error() == QAbstractSocket::SslHandshakeFailedError)
        qCWarning(lcTcp).noquote() << QStringLiteral("%1:%2: TLS refused: %3")
                                          .arg(m_socket->peerName())
                                          .arg(m_socket->peerPort())
                                          .arg(m_socket->errorString());
    {
        // A connection that never became the link closes without a report.
        const QSignalBlocker quiet(m_socket);
        m_socket->abort();
    }
    emit errorOccurred(TcpError::ConnectFailed);
}

void TcpClient::handleReadyRead()
{
    if (m_tls) {
        // Asked for exactly what is buffered, the socket hands over its
        // buffer instead of copying it and keeping a 16 kB buffer for each link.
        const QByteArray bytes = m_socket->read(m_socket->bytesAvailable());
        if (!bytes.isEmpty())
            emit received(bytes);
        return;
    }
    // A plain link is read into one chunk that every link of the thread
    // shares: a buffered socket sizes each read with an ioctl and reads it
    // into a fresh 16 kB block, which a thousand links paid on every answer.
    // What is left beyond the chunk is read at the next notification.
    thread_local std::array<char, ReadBufferSize> chunk;
    const qint64 size = m_socket->read(chunk.data(), qint64(chunk.size()));
    if (size > 0) {
        emit received(QByteArray(chunk.data(), qsizetype(size)));
        return;
    }
    // An unbuffered socket that meets the end of the stream or an error
    // closes without a signal of its own.
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        handleDisconnected();
}
