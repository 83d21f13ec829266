/*
 * Reads the INI file into a GatewayConfig through QSettings, one section at a time. The sections
 * mqtt, modbus and gateway are fixed and have their own key lists, and any other section is a
 * device. For each section a SectionReader first rejects unknown keys, then the section's reader
 * fills the config and keeps the defaults for absent keys. The checks are chained with &&, so the
 * first bad value stops reading and leaves one message in *error, and read() then returns nothing.
 * Units other than 0 must differ between device sections.
 */
#include "GatewayConfig.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

namespace {

// The keys each fixed section takes; every other section is a device.
const QHash<QString, QStringList> SectionKeys = {
    {QStringLiteral("mqtt"),
     {QStringLiteral("enabled"), QStringLiteral("host"), QStringLiteral("port"), QStringLiteral("username"),
      QStringLiteral("password"), QStringLiteral("client_id"), QStringLiteral("base_topic"),
      QStringLiteral("discovery"), QStringLiteral("discovery_prefix"), QStringLiteral("keepalive"),
      QStringLiteral("cafile"), QStringLiteral("capath"), QStringLiteral("certfile"), QStringLiteral("keyfile"),
      QStringLiteral("tls_insecure")}},
    {QStringLiteral("modbus"), {QStringLiteral("listen"), QStringLiteral("timeout_ms")}},
    {QStringLiteral("gateway"),
     {QStringLiteral("interval_ms"), QStringLiteral("request_timeout_ms"), QStringLiteral("reconnect_max_ms"),
      QStringLiteral("search"), QStringLiteral("password"), QStringLiteral("broadcast"),
      QStringLiteral("search_port"), QStringLiteral("search_interval_ms"), QStringLiteral("settings")}},
};
// These are the keys a device section may hold; only address is required.
const QStringList DeviceKeys = {QStringLiteral("address"), QStringLiteral("password"), QStringLiteral("unit"),
                                QStringLiteral("name"), QStringLiteral("mac")};

// This is the highest value the unit key accepts; 0 is kept for devices without a Modbus unit and
// is never read from the file.
constexpr int MaxUnit = 247;

// Reads one section; the first fault ends the reading with a message.
class SectionReader
{
public:
    // The reader keeps a reference to the QSettings and the error pointer, so both must outlive
    // it; fail() writes through the pointer.
    SectionReader(QSettings &ini, QString section, QString *error)
        : m_ini(ini), m_section(std::move(section)), m_error(error)
    {
    }

    // Keys are looked up as "section/key", e.g. "mqtt/port".
    bool has(const char *key) const { return m_ini.contains(path(key)); }

    // QSettings splits a value at its commas; the file meant one text.
    QString text(const char *key, const QString &fallback = {}) const
    {
        // An absent key gives the fallback, but a key present with an empty value gives an empty
        // string. A plain value is trimmed, while a split one is joined back with commas.
        const QVariant value = m_ini.value(path(key));
        if (!value.isValid())
            return fallback;
        return value.metaType().id() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                               : value.toString().trimmed();
    }

    // An absent key succeeds and leaves out untouched. A value that is not a number or is out of
    // range fails, e.g. keepalive 2 gives "[mqtt] keepalive must be a whole number from 5 to
    // 3600".
    bool number(const char *key, int min, int max, int &out) const
    {
        if (!has(key))
            return true;
        bool ok = false;
        const int value = text(key).toInt(&ok);
        if (!ok || value < min || value > max)
            return fail(QStringLiteral("%1 must be a whole number from %2 to %3").arg(where(key)).arg(min).arg(max));
        out = value;
        return true;
    }

    bool port(const char *key, quint16 &out) const
    {
        // Starting from the current port keeps the default when the key is absent. The minimum of
        // 1 rejects port 0.
        int value = out;
        if (!number(key, 1, 0xFFFF, value))
            return false;
        out = quint16(value);
        return true;
    }

    bool flag(const char *key, bool &out) const
    {
        if (!has(key))
            return true;
        // The match ignores case, so "Yes" or "OFF" are accepted, while any other word fails.
        const QString value = text(key).toLower();
        static const QStringList yes = {QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("yes"),
                                        QStringLiteral("on")};
        static const QStringList no = {QStringLiteral("0"), QStringLiteral("false"), QStringLiteral("no"),
                                       QStringLiteral("off")};
        if (!yes.contains(value) && !no.contains(value))
            return fail(QStringLiteral("%1 must be true or false").arg(where(key)));
        out = yes.contains(value);
        return true;
    }

    // Key names are compared case-sensitively, so "Host" in [mqtt] is rejected as unknown. The
    // first unknown key ends the check.
    bool onlyKeys(const QStringList &known) const
    {
        m_ini.beginGroup(m_section);
        const QStringList keys = m_ini.childKeys();
        m_ini.endGroup();
        for (const QString &key : keys) {
            if (!known.contains(key))
                return fail(QStringLiteral("[%1] has no key \"%2\"").arg(m_section, key));
        }
        return true;
    }

    QString where(const char *key) const { return QStringLiteral("[%1] %2").arg(m_section, QLatin1String(key)); }

    // It always returns false, so callers can write `return r.fail(...)` and `ok = r.fail(...)`.
    bool fail(const QString &message) const
    {
        *m_error = message;
        return false;
    }

private:
    QString path(const char *key) const { return m_section + QLatin1Char('/') + QLatin1String(key); }

    QSettings &m_ini;
    QString m_section;
    QString *m_error;
};

// HOST:PORT; an IPv6 address in brackets.
bool readEndpoint(const QString &text, QString &host, quint16 &port)
{
    // Optional brackets surround a host that runs lazily up to the last colon before 1 to 5
    // digits. "[::1]:502" gives host "::1" and port 502. "host:70000" fails the range check, and
    // ":502" fails for the empty host.
    static const QRegularExpression form(QStringLiteral("^\\[?([^\\]]*?)\\]?:([0-9]{1,5})$"));
    const QRegularExpressionMatch m = form.match(text);
    const uint value = m.hasMatch() ? m.captured(2).toUInt() : 0;
    if (value == 0 || value > 0xFFFF || m.captured(1).isEmpty())
        return false;
    host = m.captured(1);
    port = quint16(value);
    return true;
}

bool readMqtt(const SectionReader &r, MqttOptions &mqtt)
{
    mqtt.host = r.text("host", mqtt.host);
    mqtt.username = r.text("username");
    mqtt.password = r.text("password");
    mqtt.clientId = r.text("client_id", mqtt.clientId);
    mqtt.baseTopic = r.text("base_topic", mqtt.baseTopic);
    mqtt.discoveryPrefix = r.text("discovery_prefix", mqtt.discoveryPrefix);
    mqtt.caFile = r.text("cafile");
    mqtt.caPath = r.text("capath");
    mqtt.certFile = r.text("certfile");
    mqtt.keyFile = r.text("keyfile");
    // A topic is one allowed character, or else it starts and ends with neither '/', '#', '+' nor
    // whitespace and holds no '#', '+' or whitespace. Inner '/' is allowed, so "tavorin/site1"
    // passes while "tavorin/" and "a+b" fail.
    static const QRegularExpression topicWord(QStringLiteral("^[^#+/\\s][^#+\\s]*[^#+/\\s]$|^[^#+/\\s]$"));
    // Both topics are checked after being read, defaults included, before any flag or number is
    // read.
    for (const auto &[key, value] : {std::pair{"base_topic", mqtt.baseTopic}, {"discovery_prefix", mqtt.discoveryPrefix}}) {
        if (!topicWord.match(value).hasMatch())
            return r.fail(QStringLiteral("%1 must be a topic without wildcards").arg(r.where(key)));
    }
    return r.flag("enabled", mqtt.enabled) && r.port("port", mqtt.port) && r.flag("discovery", mqtt.discovery)
        && r.number("keepalive", 5, 3600, mqtt.keepAliveSec) && r.flag("tls_insecure", mqtt.tlsInsecure);
}

bool readModbus(const SectionReader &r, ModbusOptions &modbus)
{
    // Without listen the host stays empty, which leaves the Modbus server off.
    const QString listen = r.text("listen");
    if (!listen.isEmpty() && !readEndpoint(listen, modbus.host, modbus.port))
        return r.fail(QStringLiteral("%1 must be HOST:PORT").arg(r.where("listen")));
    return r.number("timeout_ms", 10, 60000, modbus.timeoutMs);
}

bool readGateway(const SectionReader &r, GatewayConfig &config)
{
    // Only the exact lower-case words are accepted, so "All" fails.
    const QString search = r.text("search", QStringLiteral("off"));
    if (search != QLatin1String("off") && search != QLatin1String("all"))
        return r.fail(QStringLiteral("%1 must be off or all").arg(r.where("search")));
    config.searchAll = search == QLatin1String("all");
    config.searchPassword = r.text("password");
    config.broadcast = r.text("broadcast", config.broadcast);
    config.settingsFile = r.text("settings");
    return r.number("interval_ms", 50, 3600000, config.intervalMs)
        && r.number("request_timeout_ms", 10, 60000, config.requestTimeoutMs)
        && r.number("reconnect_max_ms", 100, 3600000, config.reconnectMaxMs)
        && r.port("search_port", config.searchPort)
        && r.number("search_interval_ms", 1000, 86400000, config.searchIntervalMs);
}

bool readDevice(const SectionReader &r, DeviceEntry &device)
{
    device.address = r.text("address");
    if (device.address.isEmpty())
        return r.fail(QStringLiteral("%1 is missing").arg(r.where("address")));
    // The password is set only when the key is present, so an absent key leaves it unset, while an
    // empty value sets an empty password.
    if (r.has("password"))
        device.password = r.text("password");
    device.name = r.text("name");
    device.mac = r.text("mac");
    return r.number("unit", 1, MaxUnit, device.unit);
}

} // namespace

QString GatewayConfig::defaultPath()
{
    return QStringLiteral("/etc/tavorin-gateway/tavorin-gateway.conf");
}

std::optional<GatewayConfig> GatewayConfig::read(const QString &path, QString *error)
{
    // A missing or unreadable file gets its own message before QSettings is asked.
    if (!QFileInfo(path).isReadable()) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        *error = QStringLiteral("%1 is not an INI file").arg(path);
        return std::nullopt;
    }
    GatewayConfig config;
    QSet<int> units;
    for (const QString &section : ini.childGroups()) {
        const SectionReader reader(ini, section, error);
        // A section name found in SectionKeys uses that key list, and any other name is checked
        // against DeviceKeys.
        const auto fixed = SectionKeys.constFind(section);
        if (!reader.onlyKeys(fixed != SectionKeys.cend() ? *fixed : DeviceKeys))
            return std::nullopt;
        bool ok = true;
        if (section == QLatin1String("mqtt")) {
            ok = readMqtt(reader, config.mqtt);
        } else if (section == QLatin1String("modbus")) {
            ok = readModbus(reader, config.modbus);
        } else if (section == QLatin1String("gateway")) {
            ok = readGateway(reader, config);
        } else {
            DeviceEntry device;
            device.section = section;
            ok = readDevice(reader, device);
            // Unit 0 may repeat. A second device with unit 3 fails with "[b] unit 3 is taken by
            // another device".
            if (ok && device.unit && units.contains(device.unit))
                ok = reader.fail(QStringLiteral("%1 %2 is taken by another device").arg(reader.where("unit")).arg(device.unit));
            units.insert(device.unit);
            config.devices.append(device);
        }
        if (!ok)
            return std::nullopt;
    }
    return config;
}
