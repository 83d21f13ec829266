#include "CliTarget.h"

#include <QRegularExpression>

namespace {

const QString RemoteNone = QStringLiteral("0.0.0.0");

const TIniDev *storedByMAC(const TIniDevs &stored, const TBUF6 &mac)
{
    for (const TIniDev &dev : stored) {
        bool ok = false;
        if (MACStrToBuf(dev.MAC, &ok) == mac && ok)
            return &dev;
    }
    return nullptr;
}

// The password order: --password, TAVORIN_PASSWORD, the stored one, the factory one.
void choosePassword(CliTarget &target, const TIniDev *dev, const CliPasswords &passwords)
{
    if (passwords.option)
        target.password = *passwords.option;
    else if (passwords.environment)
        target.password = *passwords.environment;
    else if (dev && !dev->SealedPassword.isEmpty())
        target.passwordSealed = true;
    else if (dev && !dev->DevPassword.isEmpty())
        target.password = dev->DevPassword;
    else
        target.password = DefDevPassword;
}

CliTarget deviceTarget(const TBUF6 &mac, const TIniDev *dev, const CliPasswords &passwords)
{
    CliTarget target;
    target.mac = mac;
    target.label = MACBufToStr(mac);
    if (dev) {
        if (!dev->Name.isEmpty())
            target.label = QStringLiteral("%1 (%2)").arg(dev->Name, target.label);
        if (!dev->IP.isEmpty() && dev->IP != RemoteNone) {
            target.relayHost = dev->IP;
            target.relayPort = dev->Port;
        }
    }
    choosePassword(target, dev, passwords);
    return target;
}

} // namespace

std::optional<TBUF6> ReadCliMAC(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{2}([-: ][0-9a-f]{2}){5}$|^[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QString compact = text;
    compact.remove(QRegularExpression(QStringLiteral("[-: ]")));
    bool ok = false;
    const TBUF6 mac = MACStrToBuf(FormatMACStr(compact), &ok);
    return ok ? std::optional<TBUF6>(mac) : std::nullopt;
}

std::optional<CliTarget> ResolveCliTarget(const QString &device, const TIniDevs &stored,
                                          const CliPasswords &passwords, QString *error)
{
    if (const std::optional<TBUF6> mac = ReadCliMAC(device))
        return deviceTarget(*mac, storedByMAC(stored, *mac), passwords);

    QList<const TIniDev *> named;
    for (const TIniDev &dev : stored) {
        if (dev.Name == device)
            named << &dev;
    }
    if (named.size() > 1) {
        *error = QStringLiteral("%1 stored devices are named \"%2\"; give the MAC instead")
                     .arg(named.size()).arg(device);
        return std::nullopt;
    }
    if (named.size() == 1) {
        bool ok = false;
        const TBUF6 mac = MACStrToBuf(named.first()->MAC, &ok);
        if (ok)
            return deviceTarget(mac, named.first(), passwords);
    }

    CliTarget target;
    target.host = device;
    target.port = TCPLANPort;
    static const QRegularExpression hostPort(QStringLiteral("^(.+):([0-9]{1,5})$"));
    if (const QRegularExpressionMatch m = hostPort.match(device); m.hasMatch()) {
        const uint port = m.captured(2).toUInt();
        if (port == 0 || port > 0xFFFF) {
            *error = QStringLiteral("\"%1\" is not a port").arg(m.captured(2));
            return std::nullopt;
        }
        target.host = m.captured(1);
        target.port = Word(port);
    }
    if (target.host.isEmpty() || target.host.contains(QLatin1Char(' '))) {
        *error = QStringLiteral("\"%1\" is neither a MAC, a stored device's name nor HOST[:PORT]").arg(device);
        return std::nullopt;
    }
    target.label = QStringLiteral("%1:%2").arg(target.host).arg(target.port);
    choosePassword(target, nullptr, passwords);
    return target;
}
