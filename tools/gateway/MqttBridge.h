#pragma once
// The devices on MQTT: retained state topics, command topics, availability
// (the gateway's own with a last will, and one per device) and Home
// Assistant discovery, published again whenever the broker comes back.

#include "GatewayConfig.h"
#include "HomeAssistantDiscovery.h"

#include <QHash>
#include <QObject>
#include <QSet>

class DeviceLink;
class MqttClient;

class MqttBridge : public QObject
{
    Q_OBJECT

public:
    explicit MqttBridge(const MqttOptions &options, QObject *parent = nullptr);

    // `id` names the device in topics; `name` is the configured name (empty:
    // the device's own); `mac` as AA-BB-... or empty.
    void addDevice(DeviceLink *link, const QString &id, const QString &name, const QString &mac);
    bool start(QString *error);
    // Says goodbye: the gateway and every device are offline.
    void stop();

private:
    struct Device {
        DeviceLink *link = nullptr;
        DeviceTopics topics;
        DeviceIdentity configured;
        // The discovery topics last published for it.
        QSet<QString> configTopics;
        // Retained discovery topics of this node seen before it was described.
        QSet<QString> seenConfigs;
    };

    void onConnected();
    void onMessage(const QString &topic, const QByteArray &payload, bool retained);
    void publishDevice(Device &device);
    void publishDiscovery(Device &device);
    void publishChannel(const Device &device, ChannelKind kind, int index);
    void publishAvailability(const Device &device);
    void takeCommand(const QString &topic, const QByteArray &payload);
    void takeDiscoveryConfig(const QString &topic, const QByteArray &payload);
    void removeConfig(const QString &topic, const QByteArray &payload);
    bool publish(const QString &topic, const QByteArray &payload);
    DeviceIdentity identity(const Device &device) const;

    MqttOptions m_options;
    MqttClient *m_client;
    QString m_bridgeTopic;
    QList<Device> m_devices;
    QHash<QString, qsizetype> m_byId;
};
