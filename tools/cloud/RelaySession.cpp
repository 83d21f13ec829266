#include "RelaySession.h"

#include "CloudAdmin.h"
#include "CloudStore.h"
#include "CloudThrottle.h"

#include <QStringDecoder>
#include <QTcpSocket>

#include <poll.h>

namespace {

constexpr qsizetype MaxLine = 64;
constexpr int LineTimeoutMs = 10000;
// The client reads "OK" as a chunk of its own; nothing may follow it at once.
constexpr int AnswerPauseMs = 30;
// What is still owed to the side that stays once the other left has this long to go.
constexpr int CloseGraceMs = 2000;
// How often a side that is not being read is checked for having gone.
constexpr int LivenessMs = 500;

// The peer closed or reset the connection. A socket whose read buffer is
// full is not watched for reading, so Qt would not tell; what that peer sent
// before it closed and still waits for the other side is dropped with it.
bool peerGone(const QTcpSocket *socket)
{
    pollfd watched{int(socket->socketDescriptor()), POLLRDHUP, 0};
    return watched.fd >= 0 && ::poll(&watched, 1, 0) > 0
        && (watched.revents & (POLLRDHUP | POLLERR | POLLHUP));
}

} // namespace

RelaySession::RelaySession(QTcpSocket *client, CloudRelay &relay)
    : QObject(&relay)
    , m_relay(relay)
    , m_client(client)
{
    client->setParent(this);
    // Bytes wait in the socket, not in memory of ours, until they can be sent on.
    client->setReadBufferSize(relay.limits().relayBufferBytes);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(QStringLiteral("closed")); });
    connect(client, &QTcpSocket::readyRead, this, &RelaySession::readClient);
    connect(client, &QTcpSocket::disconnected, this, [this] { finish(QStringLiteral("closed")); });
    m_timer.start(LineTimeoutMs);
}

void RelaySession::readClient()
{
    if (!m_client)
        return;
    if (m_stage == Stage::Forwarding) {
        pump(m_client, m_device);
        return;
    }
    // Until forwarding, what follows the line waits in the socket.
    if (m_stage != Stage::ReadingLine)
        return;
    m_line += m_client->read(MaxLine + 2 - m_line.size());
    const qsizetype newline = m_line.indexOf('\n');
    if (newline < 0) {
        if (m_line.size() > MaxLine)
            finish(QStringLiteral("closed"));
        return;
    }
    m_fromClient = m_line.mid(newline + 1);
    QByteArray line = m_line.left(newline);
    m_line.clear();
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > MaxLine) {
        finish(QStringLiteral("closed"));
        return;
    }
    m_stage = Stage::Deciding;
    onLine(line);
}

void RelaySession::onLine(const QByteArray &line)
{
    if (m_relay.fault().kind == RelayFault::Kind::Refuse) {
        answerAndClose("NO");
        return;
    }
    // Guessing device passwords: past a few wrong lines, the client's address
    // gets "NO" unexamined until its back-off has passed.
    const QString guesses = QStringLiteral("relay address ")
        + CloudThrottle::clientOf(m_client ? m_client->peerAddress().toString() : QString());
    if (m_relay.throttle().waitFor(guesses) > 0) {
        qCDebug(lcCloudServer) << "relay: password line refused unexamined, backing off";
        answerAndClose("NO");
        return;
    }
    // The line is the device password in UTF-8, as on the LAN.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString password = utf8(line);
    const QList<CloudDevice> matches =
        utf8.hasError() ? QList<CloudDevice>() : m_relay.store().activatedWithPass(password);
    if (matches.size() != 1) {
        qCDebug(lcCloudServer) << "relay: no device has the password line";
        m_relay.throttle().count(guesses);
        answerAndClose("NO");
        return;
    }
    const QString mac = matches.first().mac;
    m_stage = Stage::Proving;
    m_timer.stop();
    m_login = new DeviceLogin(line, mac, [this, mac] { return m_relay.targetsFor(mac); },
                              m_relay.search(), m_relay.limits().relayBufferBytes, this);
    connect(m_login, &DeviceLogin::finished, this, &RelaySession::onLogin);
    m_login->start();
}

void RelaySession::onLogin(DeviceLogin::Outcome outcome)
{
    if (m_stage != Stage::Proving)
        return;
    switch (outcome) {
    case DeviceLogin::Outcome::Accepted:
        m_device = m_login->takeDevice();
        m_device->setParent(this);
        connect(m_device, &QTcpSocket::readyRead, this, &RelaySession::readDevice);
        connect(m_device, &QTcpSocket::disconnected, this, &RelaySession::onDeviceGone);
        connect(m_device, &QTcpSocket::errorOccurred, this, &RelaySession::onDeviceGone);
        startForwarding();
        return;
    case DeviceLogin::Outcome::Refused:
        // A device that refused the stored password: the client's password is wrong.
        answerAndClose("NO");
        return;
    case DeviceLogin::Outcome::Unreachable:
        finish(QStringLiteral("closed"));
        return;
    }
}

void RelaySession::readDevice()
{
    // Past its answer, what the device sends waits in the socket until forwarding.
    if (m_device && m_stage == Stage::Forwarding)
        pump(m_device, m_client);
}

void RelaySession::onDeviceGone()
{
    if (m_stage == Stage::Answered || m_stage == Stage::Forwarding)
        finish(QStringLiteral("closed"));
}

void RelaySession::startForwarding()
{
    m_stage = Stage::Answered;
    qCDebug(lcCloudServer) << "relay: OK, forwarding";
    emit m_relay.sessionDecided(QStringLiteral("OK"));
    if (!m_client) {
        finish(QStringLiteral("closed"));
        return;
    }
    m_client->write("OK");
    m_client->flush();
    QTimer::singleShot(AnswerPauseMs, this, [this] {
        if (m_stage != Stage::Answered)
            return;
        m_stage = Stage::Forwarding;
        if (m_device && !m_fromClient.isEmpty())
            m_device->write(m_fromClient);
        m_fromClient.clear();
        // Each side is read as far as the other has room: one that does not
        // read holds the other back instead of filling our memory.
        connect(m_device, &QTcpSocket::bytesWritten, this, [this] { pump(m_client, m_device); });
        connect(m_client, &QTcpSocket::bytesWritten, this, [this] { pump(m_device, m_client); });
        connect(&m_liveness, &QTimer::timeout, this, [this] {
            if ((m_client && peerGone(m_client)) || (m_device && peerGone(m_device)))
                finish(QStringLiteral("closed"));
        });
        m_liveness.start(LivenessMs);
        readDevice();
        readClient();
    });
}

void RelaySession::pump(QTcpSocket *from, QTcpSocket *to)
{
    if (!from || !to)
        return;
    const qint64 room = m_relay.limits().relayBufferBytes - to->bytesToWrite();
    if (room > 0 && from->bytesAvailable() > 0)
        to->write(from->read(room));
}

void RelaySession::answerAndClose(const QByteArray &answer)
{
    if (m_client)
        m_client->write(answer);
    finish(QString::fromLatin1(answer));
}

void RelaySession::finish(const QString &outcome)
{
    if (m_stage == Stage::Done)
        return;
    const bool decided = m_stage == Stage::Answered || m_stage == Stage::Forwarding;
    m_stage = Stage::Done;
    m_timer.stop();
    m_liveness.stop();
    qCDebug(lcCloudServer) << "relay: connection ends," << outcome;
    if (!decided)
        emit m_relay.sessionDecided(outcome);
    closeBoth();
    deleteLater();
}

void RelaySession::closeBoth()
{
    // The sockets outlive the session for a while, so that what one still
    // owes its peer is sent; what comes in now has nobody to go to.
    for (QTcpSocket *socket : {m_client.data(), m_device.data()}) {
        if (!socket)
            continue;
        socket->disconnect(this);
        socket->setParent(&m_relay);
        socket->skip(socket->bytesAvailable());
        connect(socket, &QAbstractSocket::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(CloseGraceMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
    }
}
