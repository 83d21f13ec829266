#pragma once
// Home Assistant's MQTT discovery messages for one device: outputs as
// switches, inputs as binary sensors, PWM duty and frequency as numbers,
// registers as sensors; one device entry, ids stable from the MAC.

#include "DeviceLink.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// Where a device's topics live.
struct DeviceTopics {
    QString base;      // <base topic>/<device id>
    QString bridge;    // the gateway's availability topic
    QString discoveryPrefix;
    QString deviceId;  // the MAC in lower case without separators, or the config section

    QString availability() const { return base + QStringLiteral("/availability"); }
    QString state(ChannelKind kind, int index) const;
    // PWM: the duty topic; frequencyState: the frequency topic.
    QString frequencyState(int index) const;
    static inline const QString NodePrefix = QStringLiteral("tavorin_");
    QString nodeId() const { return NodePrefix + deviceId; }
};

struct DeviceIdentity {
    QString name;
    QString mac; // AA-BB-..., or empty
};

namespace HomeAssistantDiscovery {

// The lowest PWM frequency the devices take.
constexpr int MinPwmFrequencyHz = 715;

struct Message {
    QString topic;
    QJsonObject config;
};

QList<Message> messages(const DeviceTopics &topics, const DeviceIdentity &identity, const DeviceState &state);
QString modelText(DeviceModel model);

} // namespace HomeAssistantDiscovery
