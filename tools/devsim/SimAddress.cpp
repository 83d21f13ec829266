/*
 * Unwraps IPv4-mapped IPv6 before testing; other IPv6 passes only as loopback.
 */
#include "SimAddress.h"

bool isSimulatorAddress(const QHostAddress &address)
{
    bool isIPv4 = false;
    const QHostAddress v4(address.toIPv4Address(&isIPv4));
    if (!isIPv4)
        return address.isLoopback();
    return v4.isLoopback() || v4.isInSubnet(QHostAddress(QStringLiteral("10.77.0.0")), 22);
}
