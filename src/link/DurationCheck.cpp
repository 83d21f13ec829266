/*
 * Compares the time from start() to stop() with the interval on a clock shared by every instance;
 * the default clock counts from its first use.
 */
#include "DurationCheck.h"

#include <QElapsedTimer>

namespace {

qint64 monotonicMs()
{
    static const QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return origin.elapsed();
}

DurationCheck::Clock currentClock = monotonicMs;

} // namespace

DurationCheck::DurationCheck(quint32 intervalMs)
    : m_intervalMs(intervalMs)
{
}

void DurationCheck::start()
{
    // Set before reading the clock, so a check that is never stopped still reads as exceeded.
    m_exceeded = true;
    m_startMs = currentClock();
}

void DurationCheck::stop()
{
    m_exceeded = currentClock() - m_startMs > qint64(m_intervalMs);
}

void DurationCheck::setClock(Clock clock)
{
    currentClock = clock ? clock : monotonicMs;
}
