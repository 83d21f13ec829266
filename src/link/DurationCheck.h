#pragma once
// Tells whether more than a given number of milliseconds passed between two
// moments. The session uses it to tell a refused password (the device drops
// the link at once) from an ordinary disconnection.

#include <QtGlobal>

class DurationCheck
{
public:
    // Milliseconds on a monotonic clock; a wall-clock change never counts.
    using Clock = qint64 (*)();

    explicit DurationCheck(quint32 intervalMs);

    // The first moment.
    void start();
    // The second moment: exceeded() now tells whether more than the interval passed.
    void stop();
    // True from start() until a stop() within the interval.
    bool exceeded() const { return m_exceeded; }

    // Points every DurationCheck at another clock (tests); nullptr restores the
    // monotonic one.
    static void setClock(Clock clock);

private:
    qint64 m_startMs = 0;
    quint32 m_intervalMs;
    bool m_exceeded = true;
};
