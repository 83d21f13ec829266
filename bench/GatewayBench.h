#pragma once
// A mosquitto broker and tavorin-gateway as processes for the gateway's
// benchmarks, and a blocking MQTT client (libmosquitto) that waits for the
// messages it is after.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

#include <mosquitto.h>

#include <cstdio>
#include <functional>

namespace GatewayBench {

inline quint16 freeTcpPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Without Nagle's delay on the broker's side too (mosquitto's
// set_tcp_nodelay, off by default): the figures are the gateway's, not 40 ms
// of delayed acknowledgements. Nor does the broker drop messages for a
// benchmark client that falls behind (max_queued_messages, 1000 by default,
// counts QoS 0 messages to a connected client too): every one is counted.
inline bool startBroker(QProcess &broker, quint16 port, const QString &configPath)
{
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    config.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\nset_tcp_nodelay true\n"
                                "max_queued_messages 0\n")
                     .arg(port)
                     .toUtf8());
    config.close();
    broker.setProcessChannelMode(QProcess::MergedChannels);
    broker.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), configPath});
    QByteArray said;
    while (broker.waitForReadyRead(5000)) {
        said += broker.readAll();
        if (said.contains("running"))
            return true;
    }
    return false;
}

inline void startGateway(QProcess &gateway, const QString &configPath, const QString &config)
{
    QFile file(configPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(config.toUtf8());
    file.close();
    gateway.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gateway.start(QStringLiteral(TAVORIN_GATEWAY), {QStringLiteral("--config"), configPath});
}

// Subscribes and hands every message to `take`; wait() runs the client until
// `take` says done or the time is up.
class Subscriber
{
public:
    using Take = std::function<bool(const QString &topic, const QByteArray &payload)>;

    Subscriber()
    {
        mosquitto_lib_init();
        m_mosq = mosquitto_new(nullptr, true, this);
        mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
        mosquitto_message_callback_set(m_mosq, [](mosquitto *, void *self, const mosquitto_message *m) {
            auto *s = static_cast<Subscriber *>(self);
            if (s->m_take && s->m_take(QString::fromUtf8(m->topic),
                                       QByteArray(static_cast<const char *>(m->payload), m->payloadlen)))
                s->m_done = true;
        });
    }
    ~Subscriber() { mosquitto_destroy(m_mosq); }

    bool connect(quint16 port) { return mosquitto_connect(m_mosq, "127.0.0.1", port, 60) == MOSQ_ERR_SUCCESS; }
    void subscribe(const char *pattern) { mosquitto_subscribe(m_mosq, nullptr, pattern, 0); }
    void publish(const QByteArray &topic, const QByteArray &payload)
    {
        mosquitto_publish(m_mosq, nullptr, topic.constData(), int(payload.size()), payload.constData(), 0, false);
    }
    bool wait(const Take &take, int timeoutMs)
    {
        m_take = take;
        m_done = false;
        QElapsedTimer clock;
        clock.start();
        while (!m_done && clock.elapsed() < timeoutMs) {
            const int rc = mosquitto_loop(m_mosq, 10, 100);
            if (rc != MOSQ_ERR_SUCCESS) {
                std::fprintf(stderr, "benchmark client: %s\n", mosquitto_strerror(rc));
                return false;
            }
        }
        return m_done;
    }

private:
    mosquitto *m_mosq;
    Take m_take;
    bool m_done = false;
};

} // namespace GatewayBench
