/*
 * Builds Home Assistant MQTT discovery messages for one device, one Message per entity. Each
 * Message pairs a topic "<prefix>/<component>/<node id>/<object>/config" with a JSON config. Every
 * config carries the entity's name, its unique id, both availability topics and a shared device
 * block taken from the topics, the identity and the known device info. DeviceTopics gives the
 * state topics, and command topics add "/set". Channel indexes are 0-based in the code and 1-based
 * in topics, ids and default names.
 */
#include "HomeAssistantDiscovery.h"

#include <QJsonArray>

namespace {

// Both tables are indexed by ChannelKind, so their order must match the kind values: output,
// input, PWM, register.
const char *const KindWords[4] = {"output", "input", "pwm", "register"};
const char *const KindTitles[4] = {"Output", "Input", "PWM", "Register"};

// The MAC "AA-BB-CC-DD-EE-FF" becomes "aa:bb:cc:dd:ee:ff" under connections. Model and versions
// are added only once state.info holds them.
QJsonObject deviceEntry(const DeviceTopics &topics, const DeviceIdentity &identity, const DeviceState &state)
{
    QJsonObject device{{QStringLiteral("identifiers"), QJsonArray{topics.nodeId()}},
                       {QStringLiteral("name"), identity.name},
                       {QStringLiteral("manufacturer"), QStringLiteral("Tavorin")}};
    if (!identity.mac.isEmpty()) {
        QString mac = identity.mac.toLower();
        mac.replace(QLatin1Char('-'), QLatin1Char(':'));
        device.insert(QStringLiteral("connections"), QJsonArray{QJsonArray{QStringLiteral("mac"), mac}});
    }
    if (state.info) {
        device.insert(QStringLiteral("model"), HomeAssistantDiscovery::modelText(state.info->model));
        device.insert(QStringLiteral("sw_version"), state.info->firmwareVersion);
        device.insert(QStringLiteral("hw_version"), state.info->hardwareVersion);
    }
    return device;
}

} // namespace

QString DeviceTopics::state(ChannelKind kind, int index) const
{
    // With base "tavorin/aabbccddeeff", output index 0 gives "tavorin/aabbccddeeff/output/1", and
    // PWM index 1 gives ".../pwm/2/duty".
    const QString channel = QStringLiteral("%1/%2/%3").arg(base, QLatin1String(KindWords[kind])).arg(index + 1);
    return kind == ChannelPwm ? channel + QStringLiteral("/duty") : channel;
}

QString DeviceTopics::frequencyState(int index) const
{
    return QStringLiteral("%1/pwm/%2/frequency").arg(base).arg(index + 1);
}

namespace HomeAssistantDiscovery {

QString modelText(DeviceModel model)
{
    // A model outside the three cases gives an empty string.
    switch (model) {
    case DeviceModel::Iot1: return QStringLiteral("IOT-1");
    case DeviceModel::WifiIoMini: return QStringLiteral("WiFi IO mini");
    case DeviceModel::GprsRtu: return QStringLiteral("GPRS RTU");
    }
    return {};
}

QList<Message> messages(const DeviceTopics &topics, const DeviceIdentity &identity, const DeviceState &state)
{
    const QJsonObject device = deviceEntry(topics, identity, state);
    // Every entity lists the gateway's topic and the device's topic. With availability_mode "all"
    // set below, an entity counts as available only while both report online.
    const QJsonArray availability{QJsonObject{{QStringLiteral("topic"), topics.bridge}},
                                  QJsonObject{{QStringLiteral("topic"), topics.availability()}}};
    QList<Message> out;
    // One entity; `object` names it within the device.
    auto add = [&](const char *component, const QString &object, const QString &name, QJsonObject config) {
        // For node id "tavorin_aabbccddeeff" and object "output1" the unique id is
        // "tavorin_aabbccddeeff_output1", which is also used as object_id.
        const QString uniqueId = topics.nodeId() + QLatin1Char('_') + object;
        config.insert(QStringLiteral("name"), name);
        config.insert(QStringLiteral("unique_id"), uniqueId);
        config.insert(QStringLiteral("object_id"), uniqueId);
        config.insert(QStringLiteral("availability"), availability);
        config.insert(QStringLiteral("availability_mode"), QStringLiteral("all"));
        config.insert(QStringLiteral("device"), device);
        // For example "homeassistant/switch/tavorin_aabbccddeeff/output1/config".
        out.append({QStringLiteral("%1/%2/%3/%4/config")
                        .arg(topics.discoveryPrefix, QLatin1String(component), topics.nodeId(), object),
                    config});
    };
    auto title = [&](ChannelKind kind, int i) {
        // A blank channel name falls back to the kind and number, e.g. "Output 1" or "PWM 2".
        const QString own = state.channelName(kind, i).trimmed();
        return own.isEmpty() ? QStringLiteral("%1 %2").arg(QLatin1String(KindTitles[kind])).arg(i + 1) : own;
    };
    const QJsonObject onOff{{QStringLiteral("payload_on"), QStringLiteral("ON")},
                            {QStringLiteral("payload_off"), QStringLiteral("OFF")}};
    // Outputs and inputs share the ON/OFF payloads. Only outputs get a command topic, their state
    // topic plus "/set".
    for (int i = 0; i < state.counts[ChannelOutput]; ++i) {
        QJsonObject config = onOff;
        config.insert(QStringLiteral("state_topic"), topics.state(ChannelOutput, i));
        config.insert(QStringLiteral("command_topic"), topics.state(ChannelOutput, i) + QStringLiteral("/set"));
        add("switch", QStringLiteral("output%1").arg(i + 1), title(ChannelOutput, i), config);
    }
    for (int i = 0; i < state.counts[ChannelInput]; ++i) {
        QJsonObject config = onOff;
        config.insert(QStringLiteral("state_topic"), topics.state(ChannelInput, i));
        add("binary_sensor", QStringLiteral("input%1").arg(i + 1), title(ChannelInput, i), config);
    }
    for (int i = 0; i < state.counts[ChannelPwm]; ++i) {
        // Each PWM channel gives two number entities: duty as a 0 to 100 % slider on the duty
        // topic, and frequency as a box from MinPwmFrequencyHz to 65535 Hz.
        add("number", QStringLiteral("pwm%1_duty").arg(i + 1), title(ChannelPwm, i) + QStringLiteral(" duty"),
            {{QStringLiteral("state_topic"), topics.state(ChannelPwm, i)},
             {QStringLiteral("command_topic"), topics.state(ChannelPwm, i) + QStringLiteral("/set")},
             {QStringLiteral("min"), 0}, {QStringLiteral("max"), 100}, {QStringLiteral("step"), 1},
             {QStringLiteral("mode"), QStringLiteral("slider")},
             {QStringLiteral("unit_of_measurement"), QStringLiteral("%")}});
        add("number", QStringLiteral("pwm%1_frequency").arg(i + 1), title(ChannelPwm, i) + QStringLiteral(" frequency"),
            {{QStringLiteral("state_topic"), topics.frequencyState(i)},
             {QStringLiteral("command_topic"), topics.frequencyState(i) + QStringLiteral("/set")},
             {QStringLiteral("min"), MinPwmFrequencyHz}, {QStringLiteral("max"), 65535}, {QStringLiteral("step"), 1},
             {QStringLiteral("mode"), QStringLiteral("box")},
             {QStringLiteral("unit_of_measurement"), QStringLiteral("Hz")}});
    }
    for (int i = 0; i < state.counts[ChannelRegister]; ++i) {
        // Registers are read-only sensors marked as measurements, without a command topic.
        add("sensor", QStringLiteral("register%1").arg(i + 1), title(ChannelRegister, i),
            {{QStringLiteral("state_topic"), topics.state(ChannelRegister, i)},
             {QStringLiteral("state_class"), QStringLiteral("measurement")}});
    }
    return out;
}

} // namespace HomeAssistantDiscovery
