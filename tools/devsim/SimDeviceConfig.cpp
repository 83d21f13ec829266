#include "SimDeviceConfig.h"

QList<SimAccessPoint> SimDeviceConfig::defaultAccessPoints()
{
    return {
        {QByteArrayLiteral("TavorinLab"), QByteArrayLiteral("lab12345"), 82},
        {QByteArrayLiteral("Workshop"), QByteArrayLiteral("bench-7"), 54},
        {QByteArrayLiteral("Guest"), QByteArray(), 31},
    };
}

SimDeviceConfig nthDevice(const SimDeviceConfig &base, int index)
{
    SimDeviceConfig config = base;
    if (index > 0)
        config.name = base.name + u' ' + QString::number(index + 1);
    // Add the index to the MAC read as one 48-bit number, so the last bytes count up.
    quint64 carry = quint64(index);
    for (auto byte = config.mac.rbegin(); byte != config.mac.rend() && carry != 0; ++byte) {
        const quint64 sum = *byte + carry;
        *byte = quint8(sum & 0xFF);
        carry = sum >> 8;
    }
    return config;
}
