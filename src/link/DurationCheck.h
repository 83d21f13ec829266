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

    explicit DurationCheck(quint32 AInterval);

    // True marks the first moment; False marks the second and evaluates.
    void start(bool ABool);

    bool exceeded = true;

    // Points every DurationCheck at another clock (tests); nullptr restores the
    // monotonic one.
    static void setClock(Clock clock);

private:
    qint64 m_startMs = 0;
    quint32 m_intervalMs;
};
