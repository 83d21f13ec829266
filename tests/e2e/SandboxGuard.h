#pragma once
// Programs that broadcast run only inside scripts/lan-sandbox. This tells
// whether the current process is there: the script marked it, and every
// address it could send from is loopback, link-local or on 10.77.0.0/24.
// Header only, so that the benchmarks can use it without the tests.

#include <QHostAddress>
#include <QNetworkInterface>
#include <QString>
#include <QtGlobal>

inline bool insideLanSandbox()
{
    if (qEnvironmentVariableIsEmpty("TAVORIN_SANDBOX"))
        return false;
    const QHostAddress sandboxNet(QStringLiteral("10.77.0.0"));
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (address.isLoopback() || address.isLinkLocal())
            continue;
        if (!address.isInSubnet(sandboxNet, 24))
            return false;
    }
    return true;
}
