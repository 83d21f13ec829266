#pragma once
// Growing back-off for whatever can be guessed or flooded, counted under a
// key ("sign-in address 10.77.0.7", "sign-in account alice", ...). A key's
// first CloudLimits::freeAttempts go at once; each after them must wait
// backoffBaseMs after the last, then twice as long as the one before, and
// what comes sooner is refused unexamined. Keys not counted for a while are forgotten, so the
// table stays small.

#include "CloudLimits.h"

#include <QHash>
#include <QString>

#include <functional>

class CloudThrottle
{
public:
    using Clock = std::function<qint64()>; // milliseconds, never going back

    explicit CloudThrottle(const CloudLimits &limits = {});
    void setLimits(const CloudLimits &limits) { m_limits = limits; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Milliseconds `key` must still wait; 0 when it may go on.
    qint64 waitFor(const QString &key) const;
    // Counts one attempt (a failure, or any attempt where every one counts).
    void count(const QString &key);
    // Forgets the key: the attempts were its owner's.
    void clear(const QString &key) { m_entries.remove(key); }

    // The client an address stands for: an IPv4 address, or the /64 of an
    // IPv6 one (one host commonly holds a whole /64).
    static QString clientOf(const QString &address);

private:
    struct Entry {
        int attempts = 0;
        qint64 last = 0;
    };
    qint64 delayAfter(int attempts) const;
    void forgetOld(qint64 now);

    CloudLimits m_limits;
    Clock m_clock;
    QHash<QString, Entry> m_entries;
    qint64 m_lastSweep = 0;
};
