/*
 * Keeps, per key, a count of attempts and the time of the last one, read from a replaceable
 * monotonic clock. count() records an attempt, and waitFor() turns the count into a doubling delay
 * measured from that last attempt; stale keys are swept out inside count().
 */
#include "CloudThrottle.h"

#include <QHostAddress>

#include <chrono>

CloudThrottle::CloudThrottle(const CloudLimits &limits)
    : m_limits(limits)
    , m_clock([] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    })
{
}

qint64 CloudThrottle::delayAfter(int attempts) const
{
    // With freeAttempts 3, after 3 counted attempts over is 1 and the wait is backoffBaseMs; after
    // 4 it is twice that. Doubling stops once backoffMaxMs is reached, so the delay cannot
    // overflow.
    const int over = attempts - m_limits.freeAttempts + 1;
    if (over <= 0)
        return 0;
    qint64 delay = m_limits.backoffBaseMs;
    for (int i = 1; i < over && delay < m_limits.backoffMaxMs; ++i)
        delay *= 2;
    return qMin<qint64>(delay, m_limits.backoffMaxMs);
}

qint64 CloudThrottle::waitFor(const QString &key) const
{
    const auto found = m_entries.constFind(key);
    if (found == m_entries.cend())
        return 0;
    const qint64 now = m_clock();
    if (now - found->last >= m_limits.forgetMs)
        return 0;
    return qMax<qint64>(0, found->last + delayAfter(found->attempts) - now);
}

void CloudThrottle::count(const QString &key)
{
    const qint64 now = m_clock();
    forgetOld(now);
    Entry &entry = m_entries[key];
    // An entry older than forgetMs that no sweep has removed yet starts again from one.
    if (entry.attempts > 0 && now - entry.last >= m_limits.forgetMs)
        entry.attempts = 0;
    ++entry.attempts;
    entry.last = now;
}

void CloudThrottle::forgetOld(qint64 now)
{
    // A sweep at most once a minute keeps counting cheap.
    if (now - m_lastSweep < 60 * 1000)
        return;
    m_lastSweep = now;
    m_entries.removeIf([&](const auto &entry) { return now - entry.value().last >= m_limits.forgetMs; });
}

QString CloudThrottle::clientOf(const QString &address)
{
    QHostAddress host(address);
    bool isIpv4 = false;
    const quint32 ipv4 = host.toIPv4Address(&isIpv4);
    if (isIpv4)
        return QHostAddress(ipv4).toString();
    if (host.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    Q_IPV6ADDR bytes = host.toIPv6Address();
    // Zeroing the last 8 of 16 bytes leaves the /64 prefix.
    std::fill(std::begin(bytes.c) + 8, std::end(bytes.c), quint8(0));
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}
