/*
 * Drives a libmosquitto client from the Qt event loop without a network thread. Socket notifiers
 * call the library's read and write loops, a one-second timer runs its housekeeping, and the C
 * callbacks find the object through the userdata pointer given to mosquitto_new. Connecting is
 * asynchronous: onConnect marks the client connected and emits connected. Any failure goes through
 * lost, which drops the notifiers and schedules startAttempt again with a doubling delay, until
 * disconnectFromBroker or the destructor sets m_stopping.
 */
#include "MqttClient.h"

#include <QSocketNotifier>

#include <mosquitto.h>

Q_LOGGING_CATEGORY(lcGatewayMqtt, "tavorin.gateway.mqtt")

namespace {

// libmosquitto keeps process-wide state (its TLS set-up among it).
struct LibraryUse {
    LibraryUse() { mosquitto_lib_init(); }
    ~LibraryUse() { mosquitto_lib_cleanup(); }
};

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

const char *orNull(const QByteArray &bytes)
{
    return bytes.isEmpty() ? nullptr : bytes.constData();
}

} // namespace

MqttClient::MqttClient(MqttOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // The function-local static initialises the library once, at the first client, and cleans it
    // up at program exit.
    static LibraryUse library;
    // Clean session: subscriptions do not survive a reconnect, so the owner subscribes again on
    // connected.
    m_mosq = mosquitto_new(utf8(m_options.clientId).constData(), true, this);
    mosquitto_connect_callback_set(m_mosq, &MqttClient::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MqttClient::onDisconnect);
    mosquitto_message_callback_set(m_mosq, &MqttClient::onMessage);
    // Small messages that someone waits for: no Nagle delay.
    mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    // Keep-alive pings and retries of unacknowledged messages.
    m_miscTimer.setInterval(1000);
    connect(&m_miscTimer, &QTimer::timeout, this, [this] {
        afterLoop(mosquitto_loop_misc(m_mosq));
    });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &MqttClient::startAttempt);
}

MqttClient::~MqttClient()
{
    m_stopping = true;
    dropSocket();
    mosquitto_destroy(m_mosq);
}

void MqttClient::setWill(const QString &topic, const QByteArray &payload)
{
    // The will is sent with QoS 1 and retained.
    mosquitto_will_set(m_mosq, utf8(topic).constData(), int(payload.size()), payload.constData(), 1, true);
}

bool MqttClient::connectToBroker(QString *error)
{
    if (!m_options.username.isEmpty()) {
        // A username without a password is passed with a null password.
        mosquitto_username_pw_set(m_mosq, utf8(m_options.username).constData(),
                                  m_options.password.isEmpty() ? nullptr : utf8(m_options.password).constData());
    }
    // TLS is set up only when a CA file or directory is configured; certificate and key stay
    // optional.
    if (!m_options.caFile.isEmpty() || !m_options.caPath.isEmpty()) {
        const QByteArray ca = utf8(m_options.caFile), caPath = utf8(m_options.caPath);
        const QByteArray cert = utf8(m_options.certFile), key = utf8(m_options.keyFile);
        const int rc = mosquitto_tls_set(m_mosq, orNull(ca), orNull(caPath), orNull(cert), orNull(key), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("TLS set-up failed: %1").arg(QString::fromUtf8(mosquitto_strerror(rc)));
            return false;
        }
        mosquitto_tls_insecure_set(m_mosq, m_options.tlsInsecure);
    }
    // Cleared so that lost schedules retries again after an earlier disconnect.
    m_stopping = false;
    startAttempt();
    return true;
}

void MqttClient::disconnectFromBroker()
{
    m_stopping = true;
    m_retryTimer.stop();
    if (m_connected) {
        mosquitto_disconnect(m_mosq);
        // Hand the DISCONNECT packet to the socket before it closes.
        mosquitto_loop_write(m_mosq, 1);
    }
    m_connected = false;
    dropSocket();
}

void MqttClient::startAttempt()
{
    // The old notifiers go first, since the new attempt may open a different socket.
    dropSocket();
    const int rc = mosquitto_connect_async(m_mosq, utf8(m_options.host).constData(), m_options.port,
                                           m_options.keepAliveSec);
    if (rc != MOSQ_ERR_SUCCESS) {
        lost(QStringLiteral("cannot connect to %1:%2: %3")
                 .arg(m_options.host)
                 .arg(m_options.port)
                 .arg(QString::fromUtf8(rc == MOSQ_ERR_ERRNO ? strerror(errno) : mosquitto_strerror(rc))));
        return;
    }
    watchSocket();
}

void MqttClient::watchSocket()
{
    const int fd = mosquitto_socket(m_mosq);
    // Without a socket there is nothing to watch.
    if (fd < 0)
        return;
    m_readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, [this] {
        afterLoop(mosquitto_loop_read(m_mosq, 1));
    });
    m_writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] {
        afterLoop(mosquitto_loop_write(m_mosq, 1));
    });
    m_miscTimer.start();
    // The write notifier is enabled only while mosquitto has queued output; a writable socket
    // would otherwise wake the loop constantly.
    updateWriteWatch();
}

void MqttClient::dropSocket()
{
    m_readNotifier.reset();
    m_writeNotifier.reset();
    m_miscTimer.stop();
}

void MqttClient::updateWriteWatch()
{
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(mosquitto_want_write(m_mosq));
}

void MqttClient::afterLoop(int rc)
{
    if (rc == MOSQ_ERR_SUCCESS) {
        updateWriteWatch();
        return;
    }
    // Reported only while a socket is watched, so an error arriving after lost dropped it is not
    // reported again.
    if (m_readNotifier)
        lost(QStringLiteral("lost the broker: %1")
                 .arg(QString::fromUtf8(rc == MOSQ_ERR_ERRNO ? strerror(errno) : mosquitto_strerror(rc))));
}

void MqttClient::lost(const QString &why)
{
    dropSocket();
    const bool wasConnected = std::exchange(m_connected, false);
    if (m_stopping)
        return;
    // One retry is pending at a time; each failure doubles the delay up to LongestRetryMs, so a
    // wait of d becomes 2d.
    if (!m_retryTimer.isActive()) {
        qCWarning(lcGatewayMqtt).noquote() << why << QStringLiteral("; next attempt in %1 ms").arg(m_retryMs);
        m_retryTimer.start(m_retryMs);
        m_retryMs = std::min(m_retryMs * 2, LongestRetryMs);
    }
    // disconnected is emitted only when a session was up, not for every failed attempt.
    if (wasConnected)
        emit disconnected();
}

bool MqttClient::publish(const QString &topic, const QByteArray &payload, bool retain)
{
    // Nothing is queued while disconnected; the caller sees false.
    if (!m_connected)
        return false;
    const int rc = mosquitto_publish(m_mosq, nullptr, utf8(topic).constData(), int(payload.size()),
                                     payload.constData(), 1, retain);
    updateWriteWatch();
    return rc == MOSQ_ERR_SUCCESS;
}

bool MqttClient::subscribe(const QString &pattern)
{
    const int rc = mosquitto_subscribe(m_mosq, nullptr, utf8(pattern).constData(), 1);
    updateWriteWatch();
    return rc == MOSQ_ERR_SUCCESS;
}

void MqttClient::onConnect(mosquitto *, void *self, int rc)
{
    auto *client = static_cast<MqttClient *>(self);
    // A non-zero rc is the broker's refusal, described by mosquitto_connack_string.
    if (rc != 0) {
        client->lost(QStringLiteral("the broker refused the connection: %1")
                         .arg(QString::fromUtf8(mosquitto_connack_string(rc))));
        return;
    }
    qCInfo(lcGatewayMqtt).noquote() << "connected to" << QStringLiteral("%1:%2").arg(client->m_options.host).arg(client->m_options.port);
    client->m_connected = true;
    // A successful connection resets the backoff.
    client->m_retryMs = FirstRetryMs;
    emit client->connected();
    // Handlers of connected queue subscriptions and publications, so the write watch is refreshed
    // after them.
    client->updateWriteWatch();
}

void MqttClient::onDisconnect(mosquitto *, void *self, int rc)
{
    // rc 0 means the disconnect was requested, so no retry is scheduled.
    auto *client = static_cast<MqttClient *>(self);
    if (rc != 0)
        client->lost(QStringLiteral("the broker closed the connection"));
}

void MqttClient::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *client = static_cast<MqttClient *>(self);
    emit client->messageReceived(QString::fromUtf8(message->topic),
                                 QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
                                 message->retain);
}
