#pragma once
// An MQTT client on the event loop: libmosquitto does the protocol, its
// socket is watched by QSocketNotifiers, so its callbacks arrive on this
// thread like any other signal. Reconnects with a growing pause after a loss.

#include "GatewayConfig.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QObject>
#include <QTimer>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcGatewayMqtt)

struct mosquitto;
struct mosquitto_message;
class QSocketNotifier;

class MqttClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int FirstRetryMs = 500;
    static constexpr int LongestRetryMs = 10000;

    explicit MqttClient(MqttOptions options, QObject *parent = nullptr);
    ~MqttClient() override;

    // The message the broker publishes when this client is gone without a
    // goodbye. Set before connectToBroker.
    void setWill(const QString &topic, const QByteArray &payload);
    // False with *error set when the options cannot be used (TLS files).
    bool connectToBroker(QString *error);
    // A clean goodbye; the will is not published.
    void disconnectFromBroker();
    bool isConnected() const { return m_connected; }

    bool publish(const QString &topic, const QByteArray &payload, bool retain);
    bool subscribe(const QString &pattern);

signals:
    void connected();
    void disconnected();
    void messageReceived(const QString &topic, const QByteArray &payload, bool retained);

private:
    static void onConnect(mosquitto *, void *self, int rc);
    static void onDisconnect(mosquitto *, void *self, int rc);
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message);

    void startAttempt();
    void watchSocket();
    void dropSocket();
    void afterLoop(int rc);
    void lost(const QString &why);
    void updateWriteWatch();

    MqttOptions m_options;
    mosquitto *m_mosq = nullptr;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QTimer m_miscTimer;
    QTimer m_retryTimer;
    int m_retryMs = FirstRetryMs;
    bool m_connected = false;
    bool m_stopping = false;
};
