#pragma once
// The gateway's configuration file (INI): the broker, the Modbus listener,
// how devices are kept, and one section per device.

#include <QString>
#include <QList>

#include <optional>

struct MqttOptions {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 1883;
    QString username;
    QString password;
    QString clientId = QStringLiteral("tavorin-gateway");
    QString baseTopic = QStringLiteral("tavorin");
    QString discoveryPrefix = QStringLiteral("homeassistant");
    bool discovery = true;
    int keepAliveSec = 30;
    // TLS when a CA file or folder is given.
    QString caFile;
    QString caPath;
    QString certFile;
    QString keyFile;
    bool tlsInsecure = false;
    bool enabled = true;
};

struct ModbusOptions {
    // Empty: no Modbus server.
    QString host;
    quint16 port = 0;
    // How long a write waits for the device.
    int timeoutMs = 1000;
};

struct DeviceEntry {
    QString section;
    // A MAC, a stored device's name or HOST[:PORT], as tavorin-cli takes it.
    QString address;
    // Unset: the stored one of program.ini, else the factory one.
    std::optional<QString> password;
    // 0: no Modbus unit.
    int unit = 0;
    // The name shown; empty: the device's own.
    QString name;
    // The device's MAC for a HOST[:PORT] entry, which the topics and ids use;
    // empty: the section name takes its place.
    QString mac;
};

struct GatewayConfig {
    MqttOptions mqtt;
    ModbusOptions modbus;
    // How often inputs, PWM channels and registers are read.
    int intervalMs = 1000;
    // How long a device may take to answer one request.
    int requestTimeoutMs = 1000;
    // The longest wait between two connection attempts.
    int reconnectMaxMs = 30000;
    // Every device the LAN search finds, besides the listed ones.
    bool searchAll = false;
    QString searchPassword;
    QString broadcast = QStringLiteral("255.255.255.255");
    quint16 searchPort = 1901;
    // How often the search is repeated while a device is missing.
    int searchIntervalMs = 30000;
    // A program.ini whose stored devices and passwords the entries may name.
    QString settingsFile;
    QList<DeviceEntry> devices;

    static QString defaultPath();
    // The file read, or nothing with *error set (one line naming the key).
    static std::optional<GatewayConfig> read(const QString &path, QString *error);
};
