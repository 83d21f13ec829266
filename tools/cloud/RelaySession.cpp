#include "RelaySession.h"

#include "CloudAdmin.h"
#include "CloudDeviceSearch.h"
#include "CloudStore.h"
#include "CloudThrottle.h"
#include "RelayForwarding.h"

#include <QStringDecoder>
#include <QTcpSocket>

namespace {

constexpr qsizetype MaxLine = 64;
constexpr int LineTimeoutMs = 10000;
constexpr int DeviceTimeoutMs = 3000;
constexpr int SearchTimeoutMs = 1500;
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
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_stage == Stage::Proving)
            tryNextTarget();
        else
            finish(QStringLiteral("closed"));
    });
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
    m_line = line;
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
    m_targets = m_relay.targetsFor(mac);
    if (m_targets.isEmpty() && m_relay.search()) {
        searchFor(mac);
        return;
    }
    m_stage = Stage::Proving;
    tryNextTarget();
}

void RelaySession::searchFor(const QString &mac)
{
    m_stage = Stage::Searching;
    connect(m_relay.search(), &CloudDeviceSearch::deviceFound, this, [this, mac](const QString &found) {
        if (m_stage != Stage::Searching || found != mac)
            return;
        m_targets = m_relay.targetsFor(mac);
        m_stage = Stage::Proving;
        tryNextTarget();
    });
    m_timer.start(SearchTimeoutMs);
    m_relay.search()->search();
}

void RelaySession::tryNextTarget()
{
    if (m_device) {
        m_device->disconnect(this);
        m_device->abort();
        m_device->deleteLater();
    }
    if (m_targets.isEmpty()) {
        // A device that refused the stored password: the client's password is wrong.
        if (m_deviceRefused)
            answerAndClose("NO");
        else
            finish(QStringLiteral("closed"));
        return;
    }
    m_answer.clear();
    const RelayTarget target = m_targets.takeFirst();
    m_device = new QTcpSocket(this);
    m_device->setReadBufferSize(m_relay.limits().relayBufferBytes);
    connect(m_device, &QTcpSocket::connected, this, [this] {
        m_device->write(m_line + "\r\n");
    });
    connect(m_device, &QTcpSocket::readyRead, this, &RelaySession::readDevice);
    connect(m_device, &QTcpSocket::disconnected, this, &RelaySession::onDeviceGone);
    connect(m_device, &QTcpSocket::errorOccurred, this, &RelaySession::onDeviceGone);
    m_timer.start(DeviceTimeoutMs);
    m_device->connectToHost(target.host, target.port);
}

void RelaySession::readDevice()
{
    if (!m_device)
        return;
    // Past its answer, what the device sends waits in the socket until forwarding.
    if (m_stage != Stage::Proving)
        return;
    m_answer += m_device->read(2 - m_answer.size());
    if (m_answer.size() < 2)
        return;
    const QByteArray answer = m_answer;
    m_answer.clear();
    if (answer == "OK") {
        m_timer.stop();
        startForwarding();
        return;
    }
    m_deviceRefused = m_deviceRefused || answer == "NO";
    tryNextTarget();
}

void RelaySession::onDeviceGone()
{
    if (m_stage == Stage::Proving)
        tryNextTarget();
    else if (m_stage == Stage::Answered)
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
