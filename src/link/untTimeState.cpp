/*
 * TTimeState tells whether more than its interval passed between Start(true) and a later
 * Start(false), on a monotonic millisecond clock shared by all instances.
 */
#include "untTimeState.h"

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

TTimeState::Clock currentClock = monotonicMs;

} // namespace

TTimeState::TTimeState(quint32 AInterval)
    : FInterval(AInterval)
{
}

void TTimeState::Start(bool ABool)
{
    if (ABool) {
        State = true;
        FT1 = currentClock();
        return;
    }
    // Strictly greater: with 1200, 1300 ms gives true and 1200 gives false.
    State = currentClock() - FT1 > qint64(FInterval);
}

void TTimeState::setClock(Clock clock)
{
    // A null clock brings back the monotonic one.
    currentClock = clock ? clock : monotonicMs;
}
