/*
 * Turns the command line's device argument into a CliTarget, trying three readings in order: a
 * MAC, the name of exactly one stored device, and HOST[:PORT]. Targets from a MAC or a stored name
 * get a label, any stored relay and a password. A HOST[:PORT] target gets only an address, a label
 * and a password.
 */
#include "CliTarget.h"

#include "DeviceRecords.h"
#include "MacAddress.h"
#include "Ports.h"
#include "StoredDevice.h"

#include <QRegularExpression>

namespace {

const QString RemoteNone = QStringLiteral("0.0.0.0");

const StoredDevice *storedByMAC(const StoredDevices &stored, const MacBytes &mac)
{
    for (const StoredDevice &dev : stored) {
        bool ok = false;
        // A stored entry whose MAC text fails to parse never matches.
        if (MacAddress::parse(dev.macText, &ok) == mac && ok)
            return &dev;
    }
    return nullptr;
}

// The password order: --password, TAVORIN_PASSWORD, the stored one, the factory one.
void choosePassword(CliTarget &target, const StoredDevice *dev, const CliPasswords &passwords)
{
    // Options are checked by presence, so even an empty --password wins. A sealed stored password
    // outranks a plain stored one and only sets the flag; CliLink then refuses to open.
    if (passwords.option)
        target.password = *passwords.option;
    else if (passwords.environment)
        target.password = *passwords.environment;
    else if (dev && !dev->sealedPassword.isEmpty())
        target.passwordSealed = true;
    else if (dev && !dev->password.isEmpty())
        target.password = dev->password;
    else
        target.password = DefaultDevicePassword;
}

CliTarget deviceTarget(const MacBytes &mac, const StoredDevice *dev, const CliPasswords &passwords)
{
    CliTarget target;
    target.mac = mac;
    target.label = MacAddress::toText(mac);
    if (dev) {
        if (!dev->name.isEmpty())
            target.label = QStringLiteral("%1 (%2)").arg(dev->name, target.label);
        if (!dev->host.isEmpty() && dev->host != RemoteNone) {
            target.relayHost = dev->host;
            target.relayPort = dev->port;
        }
    }
    choosePassword(target, dev, passwords);
    return target;
}

} // namespace

std::optional<MacBytes> readCliMac(const QString &text)
{
    // Accepts six hex pairs joined by "-", ":" or space, mixed freely as in "AA-bb:cc dd-ee-ff",
    // or twelve hex digits in a row. Letter case is ignored.
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{2}([-: ][0-9a-f]{2}){5}$|^[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QString compact = text;
    // The separators are stripped so normalized and parse see twelve digits.
    compact.remove(QRegularExpression(QStringLiteral("[-: ]")));
    bool ok = false;
    const MacBytes mac = MacAddress::parse(MacAddress::normalized(compact), &ok);
    return ok ? std::optional<MacBytes>(mac) : std::nullopt;
}

std::optional<CliTarget> resolveCliTarget(const QString &device, const StoredDevices &stored,
                                          const CliPasswords &passwords, QString *error)
{
    // The MAC reading wins even over a stored name. A MAC with no stored entry still gives a
    // target, just without relay or stored password.
    if (const std::optional<MacBytes> mac = readCliMac(device))
        return deviceTarget(*mac, storedByMAC(stored, *mac), passwords);

    QList<const StoredDevice *> named;
    for (const StoredDevice &dev : stored) {
        if (dev.name == device)
            named << &dev;
    }
    // A repeated name is rejected rather than guessed.
    if (named.size() > 1) {
        *error = QStringLiteral("%1 stored devices are named \"%2\"; give the MAC instead")
                     .arg(named.size()).arg(device);
        return std::nullopt;
    }
    if (named.size() == 1) {
        bool ok = false;
        const MacBytes mac = MacAddress::parse(named.first()->macText, &ok);
        // A stored MAC that fails to parse lets the name fall through to the HOST[:PORT] reading.
        if (ok)
            return deviceTarget(mac, named.first(), passwords);
    }

    CliTarget target;
    target.host = device;
    target.port = Ports::deviceTcp;
    // The greedy ".+" splits at the last colon, so "host:80" gives port 80. At most five digits
    // keeps toUInt within range.
    static const QRegularExpression hostPort(QStringLiteral("^(.+):([0-9]{1,5})$"));
    if (const QRegularExpressionMatch m = hostPort.match(device); m.hasMatch()) {
        const uint port = m.captured(2).toUInt();
        // Port 0 and values above 65535, such as "70000", are rejected.
        if (port == 0 || port > 0xFFFF) {
            *error = QStringLiteral("\"%1\" is not a port").arg(m.captured(2));
            return std::nullopt;
        }
        target.host = m.captured(1);
        target.port = quint16(port);
    }
    // An empty host or one containing a space cannot be an address.
    if (target.host.isEmpty() || target.host.contains(QLatin1Char(' '))) {
        *error = QStringLiteral("\"%1\" is neither a MAC, a stored device's name nor HOST[:PORT]").arg(device);
        return std::nullopt;
    }
    target.label = QStringLiteral("%1:%2").arg(target.host).arg(target.port);
    // With no stored entry the password order comes down to option, environment, then the factory
    // password.
    choosePassword(target, nullptr, passwords);
    return target;
}
