#include "RelaySession.h"

#include "CloudAdmin.h"
#include "CloudStore.h"
#include "CloudThrottle.h"
#include "RelayForwarding.h"

#include <QStringDecoder>
#include <QTcpSocket>

namespace {

constexpr qsizetype MaxLine = 64;
constexpr int LineTimeoutMs = 10000;
// The client reads "OK" as a chunk of its own; nothing may follow it at once.
constexpr int AnswerPauseMs = 30;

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
    if (relay.fault().kind == RelayFault::Kind::CloseAfter) {
        m_closeClientAt = QDeadlineTimer(relay.fault().closeAfterMs);
        QTimer::singleShot(relay.fault().closeAfterMs, this, [this] {
            if (m_client)
                m_client->abort();
        });
    }
}

void RelaySession::readClient()
{
    if (!m_client)
        return;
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

void RelaySession::onDeviceGone()
{
    if (m_stage == Stage::Answered)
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
    // Past its answer, what the device sends waits in its socket until then.
    QTimer::singleShot(AnswerPauseMs, this, [this] {
        if (m_stage == Stage::Answered)
            handOver();
    });
}

void RelaySession::handOver()
{
    if (!m_client || !m_device) {
        finish(QStringLiteral("closed"));
        return;
    }
    m_stage = Stage::Done;
    m_timer.stop();
    m_client->disconnect(this);
    m_device->disconnect(this);
    m_relay.forward(new RelayForwarding(m_client, m_device, m_fromClient,
                                        m_relay.limits().relayBufferBytes, m_closeClientAt));
    deleteLater();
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
    const bool decided = m_stage == Stage::Answered;
    m_stage = Stage::Done;
    m_timer.stop();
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
        RelayForwarding::closeGracefully(socket, &m_relay);
    }
}
