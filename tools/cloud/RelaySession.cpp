#include "RelaySession.h"

#include "CloudAdmin.h"
#include "CloudDeviceSearch.h"
#include "CloudStore.h"
#include "CloudThrottle.h"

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
}

void RelaySession::readClient()
{
    if (!m_client)
        return;
    const QByteArray bytes = m_client->readAll();
    if (m_stage == Stage::Forwarding) {
        if (m_device)
            m_device->write(bytes);
        return;
    }
    if (m_stage != Stage::ReadingLine) {
        m_fromClient += bytes;
        return;
    }
    m_line += bytes;
    const qsizetype newline = m_line.indexOf('\n');
    if (newline < 0) {
        if (m_line.size() > MaxLine)
            finish(QStringLiteral("closed"));
        return;
    }
    m_fromClient = m_line.mid(newline + 1);
    QByteArray line = m_line.left(newline);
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
        answerAndClose("NO");
        return;
    }
    // The line is the device password as 8-bit characters.
    const QList<CloudDevice> matches = m_relay.store().activatedWithPass(QString::fromLatin1(line));
    if (matches.size() != 1) {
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
    const RelayTarget target = m_targets.takeFirst();
    m_device = new QTcpSocket(this);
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
    if (m_stage == Stage::Forwarding) {
        if (m_client)
            m_client->write(m_device->readAll());
        return;
    }
    m_fromDevice += m_device->readAll();
    if (m_stage != Stage::Proving || m_fromDevice.size() < 2)
        return;
    const QByteArray answer = m_fromDevice.left(2);
    m_fromDevice.remove(0, 2);
    if (answer == "OK") {
        m_timer.stop();
        startForwarding();
        return;
    }
    m_deviceRefused = m_deviceRefused || answer == "NO";
    m_fromDevice.clear();
    tryNextTarget();
}

void RelaySession::onDeviceGone()
{
    if (m_stage == Stage::Proving)
        tryNextTarget();
    else if (m_stage == Stage::Answered || m_stage == Stage::Forwarding)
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
        if (m_client && !m_fromDevice.isEmpty())
            m_client->write(m_fromDevice);
        if (m_device && !m_fromClient.isEmpty())
            m_device->write(m_fromClient);
        m_fromDevice.clear();
        m_fromClient.clear();
        readDevice();
        readClient();
    });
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
    qCDebug(lcCloudServer) << "relay: connection ends," << outcome;
    if (!decided)
        emit m_relay.sessionDecided(outcome);
    closeBoth();
    deleteLater();
}

void RelaySession::closeBoth()
{
    // The sockets outlive the session until what they still buffer is sent.
    for (QTcpSocket *socket : {m_client.data(), m_device.data()}) {
        if (!socket)
            continue;
        socket->disconnect(this);
        socket->setParent(&m_relay);
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
    }
}
