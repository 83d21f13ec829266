#pragma once
// The gateway: one DeviceLink per configured device (and per device the LAN
// search finds, when asked), shown on MQTT and Modbus TCP.

#include "GatewayConfig.h"

#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcGateway)

class DeviceLink;
class ModbusBridge;
class MqttBridge;
struct CliTarget;
struct SearchReply;

class Gateway : public QObject
{
    Q_OBJECT

public:
    explicit Gateway(GatewayConfig config, QObject *parent = nullptr);
    ~Gateway() override;

    // False with *error set when a device entry or a listener cannot be used.
    bool start(QString *error);
    // Tells MQTT that the gateway and its devices go offline.
    void stop();
    QList<DeviceLink *> links() const { return m_links; }

private:
    DeviceLink *addLink(const CliTarget &target, const QString &id, const QString &name, const QString &mac, int unit);
    void search();
    void takeSearchReply(const SearchReply &reply);
    bool searchWanted() const;

    GatewayConfig m_config;
    QList<DeviceLink *> m_links;
    // Devices known by MAC (compact form) waiting for or found by the search.
    QHash<QString, DeviceLink *> m_byMac;
    MqttBridge *m_mqtt = nullptr;
    ModbusBridge *m_modbus = nullptr;
    QTimer m_searchTimer;
    QTimer m_pollTimer;
    QTimer m_answerTimer;
};
