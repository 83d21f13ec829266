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

DurationCheck::DurationCheck(quint32 AInterval)
    : m_intervalMs(AInterval)
{
}

void DurationCheck::start(bool ABool)
{
    if (ABool) {
        exceeded = true;
        m_startMs = currentClock();
        return;
    }
    exceeded = currentClock() - m_startMs > qint64(m_intervalMs);
}

void DurationCheck::setClock(Clock clock)
{
    currentClock = clock ? clock : monotonicMs;
}
