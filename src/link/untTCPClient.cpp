#include "untTCPClient.h"

#include "untPublic.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

Q_LOGGING_CATEGORY(lcTcp, "tavorin.tcp", QtWarningMsg)

TwwTCPClient::TwwTCPClient(QObject *parent)
    : QObject(parent)
    , FIdTCPClient(new QTcpSocket(this))
    , FConnectTimer(new QTimer(this))
{
    FIdTCPClient->setReadBufferSize(ReadBufferSize);
    // Devices and the relay speak raw bytes, which a system proxy (set up
    // for the web) cannot carry; asking for one also blocks this thread on
    // the proxy library for every connection.
    FIdTCPClient->setProxy(QNetworkProxy::NoProxy);
    FConnectTimer->setSingleShot(true);
    FConnectTimer->setInterval(ConnectTimeOutMs);
    connect(FConnectTimer, &QTimer::timeout, this, &TwwTCPClient::failAttempt);
    connect(FIdTCPClient, &QTcpSocket::connected, this, &TwwTCPClient::handleConnected);
    connect(FIdTCPClient, &QTcpSocket::disconnected, this, &TwwTCPClient::handleDisconnected);
    connect(FIdTCPClient, &QTcpSocket::errorOccurred, this, &TwwTCPClient::handleSocketError);
    connect(FIdTCPClient, &QTcpSocket::readyRead, this, &TwwTCPClient::handleReadyRead);
}

TwwTCPClient::~TwwTCPClient()
{
    Disconnect();
    // The socket dies after this object's signals are gone; it must not call back.
    FIdTCPClient->disconnect(this);
}

bool TwwTCPClient::Connect(const QString &AHost, quint16 APort)
{
    Disconnect();
    if (AHost.trimmed().isEmpty() || APort == 0) {
        emit OnConnectError(ERR_INIT);
        return false;
    }
    emit OnConnecting();
    FConnectTimer->start();
    FIdTCPClient->connectToHost(AHost, APort);
    return true;
}

void TwwTCPClient::Disconnect()
{
    FConnectTimer->stop();
    if (FIdTCPClient->state() == QAbstractSocket::UnconnectedState)
        return;
    // Hand what is queued to the kernel, then close at once, so the close
    // report arrives before this call returns.
    FIdTCPClient->flush();
    FIdTCPClient->abort();
}

bool TwwTCPClient::Connected() const
{
    return FIdTCPClient->state() == QAbstractSocket::ConnectedState;
}

bool TwwTCPClient::Send(const QByteArray &ABuf)
{
    return write(ABuf, false);
}

bool TwwTCPClient::Send(const QString &AStr)
{
    return write(DevPasswordBytes(AStr) + "\r\n", true);
}

bool TwwTCPClient::write(const QByteArray &bytes, bool textLine)
{
    if (!Connected())
        return false;
    if (FIdTCPClient->write(bytes) != bytes.size()) {
        Disconnect();
        emit OnConnectError(ERR_SEND);
        return false;
    }
    // The trace text is built only when the category is on.
    qCDebug(lcTcp).noquote().nospace()
        << u"TCP发送："
        << (textLine ? QString::fromUtf8(bytes.chopped(2)) : QString::fromLatin1(bytes.toHex(' ').toUpper()));
    return true;
}

void TwwTCPClient::setKeepAlive(bool on)
{
    if (on == FisKeepAlive)
        return;
    FisKeepAlive = on;
    applyKeepAlive();
}

void TwwTCPClient::applyKeepAlive()
{
    // Failures are of no consequence to the link: the values are a hint.
    const qintptr fd = FIdTCPClient->socketDescriptor();
    if (fd < 0)
        return;
    FIdTCPClient->setSocketOption(QAbstractSocket::KeepAliveOption, FisKeepAlive ? 1 : 0);
    if (!FisKeepAlive)
        return;
    const int idle = KeepAliveTimeSec;
    const int interval = KeepAliveIntervalSec;
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
}

void TwwTCPClient::handleConnected()
{
    FConnectTimer->stop();
    emit OnConnect();
}

void TwwTCPClient::handleDisconnected()
{
    setKeepAlive(false);
    emit OnDisconnect();
}

void TwwTCPClient::handleSocketError()
{
    // Errors of an open link end in `disconnected`; only a failed attempt is reported here.
    if (FConnectTimer->isActive())
        failAttempt();
}

void TwwTCPClient::failAttempt()
{
    FConnectTimer->stop();
    FIdTCPClient->abort();
    emit OnConnectError(ERR_CNNTTIMEOUT);
}

void TwwTCPClient::handleReadyRead()
{
    const QByteArray bytes = FIdTCPClient->readAll();
    if (!bytes.isEmpty())
        emit OnReceiveData(bytes);
}
