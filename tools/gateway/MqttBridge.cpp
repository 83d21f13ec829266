/*
 * Publishes each DeviceLink's state, availability and Home Assistant discovery configs as retained
 * MQTT messages, and turns command topics into DeviceRequest commands. Devices live in m_devices,
 * with m_byId mapping the topic id to the list index; signal lambdas capture that index, which
 * stays valid because devices are only appended. On each broker connection onConnected subscribes
 * again and republishes everything, while onMessage routes Home Assistant status, discovery
 * configs and commands. Discovery topics published and seen are tracked per device, so configs of
 * vanished channels or unknown devices are cleared with empty retained messages.
 */
#include "MqttBridge.h"

#include "DeviceLink.h"
#include "DeviceRequest.h"
#include "MqttClient.h"

#include <QJsonDocument>
#include <QJsonArray>

namespace {

const QByteArray Online = QByteArrayLiteral("online");
const QByteArray Offline = QByteArrayLiteral("offline");
constexpr int MaxDuty = 100;

QByteArray onOff(bool on)
{
    return on ? QByteArrayLiteral("ON") : QByteArrayLiteral("OFF");
}

QByteArray registerText(float value)
{
    // Seven significant digits: 23.5 prints as "23.5", and 1234567.8 prints as "1234568".
    return QByteArray::number(double(value), 'g', 7);
}

// A whole number in [min, max] or nothing.
std::optional<int> wholeNumber(const QByteArray &payload, int min, int max)
{
    bool ok = false;
    const double value = payload.trimmed().toDouble(&ok);
    // Example: "42" and " 42 " give 42; "42.5" fails the floor test; with max 100, "101" fails;
    // text that is not a number fails the conversion.
    if (!ok || value != std::floor(value) || value < min || value > max)
        return std::nullopt;
    return int(value);
}

} // namespace

MqttBridge::MqttBridge(const MqttOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_client(new MqttClient(options, this))
    , m_bridgeTopic(options.baseTopic + QStringLiteral("/bridge/availability"))
{
    connect(m_client, &MqttClient::connected, this, &MqttBridge::onConnected);
    connect(m_client, &MqttClient::messageReceived, this, &MqttBridge::onMessage);
}

void MqttBridge::addDevice(DeviceLink *link, const QString &id, const QString &name, const QString &mac)
{
    const qsizetype at = m_devices.size();
    Device device;
    device.link = link;
    device.topics = {m_options.baseTopic + QLatin1Char('/') + id, m_bridgeTopic, m_options.discoveryPrefix, id};
    device.configured = {name, mac};
    m_devices.append(device);
    m_byId.insert(id, at);
    // The lambdas capture the index rather than a reference, since appending may move the Device
    // elements of the QList.
    connect(link, &DeviceLink::availabilityChanged, this, [this, at] { publishAvailability(m_devices[at]); });
    connect(link, &DeviceLink::described, this, [this, at] { publishDevice(m_devices[at]); });
    connect(link, &DeviceLink::channelChanged, this,
            [this, at](ChannelKind kind, int index) { publishChannel(m_devices[at], kind, index); });
}

bool MqttBridge::start(QString *error)
{
    // The will is set before connecting, so the broker marks the gateway offline if it vanishes
    // without stop().
    m_client->setWill(m_bridgeTopic, Offline);
    return m_client->connectToBroker(error);
}

void MqttBridge::stop()
{
    // Published before disconnecting, so retained offline values replace online ones; publish
    // returns false when there is no connection.
    for (const Device &device : std::as_const(m_devices))
        publish(device.topics.availability(), Offline);
    publish(m_bridgeTopic, Offline);
    m_client->disconnectFromBroker();
}

bool MqttBridge::publish(const QString &topic, const QByteArray &payload)
{
    return m_client->publish(topic, payload, true);
}

void MqttBridge::onConnected()
{
    const QString base = m_options.baseTopic;
    // Subscriptions are repeated on every connection because MqttClient opens a clean session.
    m_client->subscribe(base + QStringLiteral("/+/output/+/set"));
    m_client->subscribe(base + QStringLiteral("/+/pwm/+/+/set"));
    if (m_options.discovery) {
        m_client->subscribe(m_options.discoveryPrefix + QStringLiteral("/+/+/+/config"));
        m_client->subscribe(m_options.discoveryPrefix + QStringLiteral("/status"));
    }
    publish(m_bridgeTopic, Online);
    // Unavailable devices still get their availability published, but their discovery and state
    // wait for described or a Home Assistant status of online.
    for (Device &device : m_devices) {
        if (device.link->isAvailable())
            publishDevice(device);
        publishAvailability(device);
    }
}

DeviceIdentity MqttBridge::identity(const Device &device) const
{
    DeviceIdentity identity = device.configured;
    if (identity.name.isEmpty())
        identity.name = device.link->state().deviceName.trimmed();
    if (identity.name.isEmpty())
        identity.name = device.link->target().label;
    return identity;
}

void MqttBridge::publishDevice(Device &device)
{
    // Skipped while offline; onConnected publishes everything again.
    if (!m_client->isConnected())
        return;
    publishDiscovery(device);
    const DeviceState &state = device.link->state();
    for (int kind = 0; kind < 4; ++kind) {
        for (int i = 0; i < state.counts[kind]; ++i)
            publishChannel(device, ChannelKind(kind), i);
    }
}

void MqttBridge::publishDiscovery(Device &device)
{
    if (!m_options.discovery)
        return;
    // Example: a device that had three PWM channels and now reports two publishes two PWM configs.
    // The third channel's old topic is in configTopics but not in current, so it gets an empty
    // retained message, which deletes it. seenConfigs is emptied at the same time.
    QSet<QString> current;
    const auto messages = HomeAssistantDiscovery::messages(device.topics, identity(device), device.link->state());
    for (const HomeAssistantDiscovery::Message &message : messages) {
        publish(message.topic, QJsonDocument(message.config).toJson(QJsonDocument::Compact));
        current.insert(message.topic);
    }
    // Channels the device no longer has leave Home Assistant.
    for (const QString &topic : device.configTopics + std::exchange(device.seenConfigs, {})) {
        if (!current.contains(topic))
            publish(topic, {});
    }
    device.configTopics = current;
}

void MqttBridge::publishChannel(const Device &device, ChannelKind kind, int index)
{
    const DeviceState &state = device.link->state();
    switch (kind) {
    case ChannelOutput:
        // QList::value gives a default past the end, so a missing channel publishes OFF or 0.
        publish(device.topics.state(kind, index), onOff(state.outputs.value(index)));
        break;
    case ChannelInput:
        publish(device.topics.state(kind, index), onOff(state.inputs.value(index)));
        break;
    case ChannelPwm:
        publish(device.topics.state(kind, index), QByteArray::number(state.pwm.value(index).duty));
        publish(device.topics.frequencyState(index), QByteArray::number(state.pwm.value(index).frequencyHz));
        break;
    case ChannelRegister:
        publish(device.topics.state(kind, index), registerText(state.registers.value(index)));
        break;
    default:
        break;
    }
}

void MqttBridge::publishAvailability(const Device &device)
{
    publish(device.topics.availability(), device.link->isAvailable() ? Online : Offline);
}

void MqttBridge::onMessage(const QString &topic, const QByteArray &payload, bool retained)
{
    // Checked first because this topic also starts with the discovery prefix and would otherwise
    // reach takeDiscoveryConfig.
    if (topic == m_options.discoveryPrefix + QStringLiteral("/status")) {
        // Home Assistant started again: it wants the discovery messages.
        if (payload == Online) {
            for (Device &device : m_devices) {
                if (device.link->isAvailable())
                    publishDevice(device);
            }
        }
        return;
    }
    if (topic.startsWith(m_options.discoveryPrefix + QLatin1Char('/'))) {
        takeDiscoveryConfig(topic, payload);
        return;
    }
    if (retained) {
        // A retained command would switch again at every reconnect.
        qCWarning(lcGatewayMqtt).noquote() << "ignored retained command on" << topic;
        return;
    }
    takeCommand(topic, payload);
}

void MqttBridge::takeCommand(const QString &topic, const QByteArray &payload)
{
    auto ignore = [&](const QString &why) {
        qCWarning(lcGatewayMqtt).noquote()
            << QStringLiteral("ignored %1 \"%2\": %3").arg(topic, QString::fromUtf8(payload.left(64)), why);
    };
    // <base>/<id>/output/<n|all>/set or <base>/<id>/pwm/<n>/<duty|frequency>/set
    const QStringList parts = topic.mid(m_options.baseTopic.size() + 1).split(QLatin1Char('/'));
    // Cutting the base topic and its slash leaves id, kind, number and the rest:
    // lamp/pwm/2/duty/set gives parts lamp, pwm, 2, duty and set.
    const auto found = m_byId.constFind(parts.value(0));
    if (found == m_byId.cend())
        return ignore(QStringLiteral("no such device"));
    DeviceLink *link = m_devices.at(*found).link;
    if (!link->isAvailable())
        return ignore(QStringLiteral("the device is unavailable"));
    const DeviceState &state = link->state();
    const QString kind = parts.value(1);
    // Channel numbers are 1-based and are checked against the output count for output topics and
    // the PWM count for any other kind. "all" skips this check and is accepted only for output ON
    // or OFF; a pwm topic with "all" ends as not a command topic.
    const bool all = parts.value(2) == QLatin1String("all");
    bool numberOk = false;
    const int n = parts.value(2).toInt(&numberOk);
    const int count = kind == QLatin1String("output") ? state.counts[ChannelOutput] : state.counts[ChannelPwm];
    if (!all && (!numberOk || n < 1 || n > count))
        return ignore(QStringLiteral("the device has no %1 %2").arg(kind, parts.value(2)));
    // Payloads are trimmed and upper-cased, so " on" switches on.
    const QByteArray word = payload.trimmed().toUpper();
    QByteArray request;
    if (kind == QLatin1String("output")) {
        if (word == "ON")
            request = all ? DeviceRequest::allOutputsOn() : DeviceRequest::outputOn(quint8(n));
        else if (word == "OFF")
            request = all ? DeviceRequest::allOutputsOff() : DeviceRequest::outputOff(quint8(n));
        else if (word == "TOGGLE" && !all)
            request = DeviceRequest::outputToggle(quint8(n));
        else
            return ignore(all ? QStringLiteral("ON or OFF expected") : QStringLiteral("ON, OFF or TOGGLE expected"));
    } else if (!all && parts.value(3) == QLatin1String("duty")) {
        const std::optional<int> duty = wholeNumber(payload, 0, MaxDuty);
        if (!duty)
            return ignore(QStringLiteral("a duty from 0 to %1 expected").arg(MaxDuty));
        request = DeviceRequest::setPwmDuty(quint8(n), quint8(*duty));
    } else if (!all && parts.value(3) == QLatin1String("frequency")) {
        const std::optional<int> hz = wholeNumber(payload, HomeAssistantDiscovery::MinPwmFrequencyHz, 0xFFFF);
        if (!hz)
            return ignore(QStringLiteral("a frequency from %1 to 65535 Hz expected").arg(HomeAssistantDiscovery::MinPwmFrequencyHz));
        request = DeviceRequest::setPwmFrequency(quint8(n), quint16(*hz));
    } else {
        return ignore(QStringLiteral("not a command topic"));
    }
    link->command(request, [topic](bool ok) {
        if (!ok)
            qCWarning(lcGatewayMqtt).noquote() << "the device did not carry out" << topic;
    });
}

// Retained discovery messages: ours for devices no longer configured, or
// for channels a device no longer has, are removed.
void MqttBridge::takeDiscoveryConfig(const QString &topic, const QByteArray &payload)
{
    const QStringList parts = topic.split(QLatin1Char('/'));
    // Discovery topics match <prefix>/+/+/+/config, so the node is third from the end; parts.value
    // gives an empty string when the topic is too short.
    const QString node = parts.value(parts.size() - 3);
    // An empty payload is a deletion, including those this bridge publishes; a node without
    // NodePrefix is not one of ours.
    if (payload.isEmpty() || !node.startsWith(DeviceTopics::NodePrefix))
        return;
    const auto found = m_byId.constFind(node.mid(DeviceTopics::NodePrefix.size()));
    if (found == m_byId.cend()) {
        removeConfig(topic, payload);
        return;
    }
    Device &device = m_devices[*found];
    // Before the first publication configTopics is empty and stale topics cannot be told apart
    // yet, so they are kept for publishDiscovery to settle.
    if (device.configTopics.isEmpty())
        device.seenConfigs.insert(topic);
    else if (!device.configTopics.contains(topic))
        removeConfig(topic, payload);
}

// The entity leaves Home Assistant, and its retained state and availability go.
void MqttBridge::removeConfig(const QString &topic, const QByteArray &payload)
{
    qCInfo(lcGatewayMqtt).noquote() << "removing" << topic;
    publish(topic, {});
    const QJsonObject config = QJsonDocument::fromJson(payload).object();
    // Only topics under the base topic are cleared, so other software's states stay untouched.
    if (const QString state = config.value(QStringLiteral("state_topic")).toString(); state.startsWith(m_options.baseTopic))
        publish(state, {});
    for (const QJsonValue &entry : config.value(QStringLiteral("availability")).toArray()) {
        const QString available = entry.toObject().value(QStringLiteral("topic")).toString();
        // The bridge availability topic is shared by every device and keeps its retained value.
        if (available.startsWith(m_options.baseTopic) && available != m_bridgeTopic)
            publish(available, {});
    }
}
