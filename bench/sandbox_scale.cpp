// The whole main window against N simulated devices in the LAN sandbox
// (one tavorin-devsim with an address per device). scripts/bench runs it
// through scripts/lan-sandbox.
//   sandbox_scale N            the search at start until every row is online,
//                              a refresh likewise, then 10 s idle: CPU and
//                              resident memory
//   sandbox_scale N --frames   the same two searches with a frame probe: the
//                              longest gap between painted frames
//   sandbox_scale N --shot PNG pictures of the window once all are online:
//                              the list scrolled to its middle (PNG), and
//                              in remove mode (PNG with -remove before .png)
// The probe is a 2 x 2 pixel window of its own (the search overlay would
// cover a child) that asks for its next frame as soon as it was painted. It
// shares the event loop with the main window, so the gap between two of its
// paints is the longest time the main window could not have shown a change.
// On a loaded machine the gap also holds the time the thread waited for a
// core; the thread's own CPU time between two paints (the _cpu_ figures) is
// the part the program itself spends.

#include "DeviceListView.h"
#include "DeviceRow.h"
#include "FileDescriptors.h"
#include "MainWindow.h"
#include "ProcessUsage.h"
#include "SandboxGuard.h"
#include "SandboxWindow.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

constexpr int OnlineLimitMs = 20000;
constexpr int PollMs = 5;
constexpr int IdleMs = 10000;

class FrameProbe : public QWidget
{
public:
    FrameProbe()
    {
        setGeometry(0, 0, 2, 2);
        setAttribute(Qt::WA_OpaquePaintEvent);
        show();
        m_clock.start();
    }

    // The gaps from here on count; earlier ones (building the window) do not.
    void restart()
    {
        m_longestNs = 0;
        m_longestCpuNs = 0;
        m_last = -1;
    }
    double longestGapMs() const { return double(m_longestNs) / 1e6; }
    double longestCpuMs() const { return double(m_longestCpuNs) / 1e6; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Qt::black);
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpuNow = threadCpuNs();
        if (m_last >= 0) {
            m_longestNs = std::max(m_longestNs, now - m_last);
            m_longestCpuNs = std::max(m_longestCpuNs, cpuNow - m_lastCpu);
        }
        m_last = now;
        m_lastCpu = cpuNow;
        QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    }

private:
    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_lastCpu = 0;
    qint64 m_longestNs = 0;
    qint64 m_longestCpuNs = 0;
};

// "rows: R, states: state=count ..." for a failure message.
QString rowStates(const DeviceListView &list)
{
    QMap<int, int> states;
    for (int i = 0; i < list.count(); ++i)
        ++states[int(list.row(i)->linkState())];
    QString text = QStringLiteral("rows: %1, states:").arg(list.count());
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        text += QStringLiteral(" %1=%2").arg(it.key()).arg(it.value());
    return text;
}

int onlineRows(const DeviceListView &list)
{
    int online = 0;
    for (int i = 0; i < list.count(); ++i)
        online += list.row(i)->linkState() == LinkState::Online;
    return online;
}

// Milliseconds until `count` rows are online, or -1 after OnlineLimitMs.
qint64 waitUntilOnline(const DeviceListView &list, int count)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (onlineRows(list) == count || clock.elapsed() > OnlineLimitMs)
            loop.quit();
    });
    poll.start(PollMs);
    loop.exec();
    return onlineRows(list) == count ? clock.elapsed() : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    reserveFileDescriptors(LinkDescriptorCount); // as main() does, before any thread
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 0;
    const bool frames = argc > 2 && qstrcmp(argv[2], "--frames") == 0;
    const QString shot = argc > 3 && qstrcmp(argv[2], "--shot") == 0 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!insideLanSandbox() || count < 1) {
        std::fprintf(stderr, "usage: lan-sandbox run ... -- sandbox_scale N [--frames] (it broadcasts)\n");
        return 2;
    }
    const SandboxWindowSetup setup;
    SettingsFile ini(setup.iniPath());

    // The window searches as it is built; the replies wait in the socket.
    MainWindow window(ini);
    window.show();
    std::unique_ptr<FrameProbe> probe;
    if (frames)
        probe = std::make_unique<FrameProbe>();
    const DeviceListView &list = *window.findChild<DeviceListView *>();

    const qint64 firstMs = waitUntilOnline(list, count);
    const double firstGap = probe ? probe->longestGapMs() : 0;
    const double firstCpu = probe ? probe->longestCpuMs() : 0;
    if (firstMs < 0) {
        std::fprintf(stderr, "search at start: %d of %d rows online (%s)\n", onlineRows(list), count,
                     qPrintable(rowStates(list)));
        return 1;
    }
    if (!shot.isEmpty()) {
        runFor(SearchTimeoutMs); // the search overlay closes
        QScrollBar *rows = window.findChild<QScrollArea *>(QStringLiteral("deviceRowScrollArea"))->verticalScrollBar();
        rows->setValue(rows->maximum() / 2);
        runFor(PollMs);
        if (!window.grab().save(shot))
            return 1;
        window.findChild<DeviceListView *>()->handleClick(-1, DeviceListView::TagRemoveMode);
        runFor(DeviceListView::SlideMs + 100); // the rows have slid aside
        QString removeShot = shot;
        if (removeShot.endsWith(QStringLiteral(".png")))
            removeShot.chop(4);
        removeShot += QStringLiteral("-remove.png");
        return window.grab().save(removeShot) ? 0 : 1;
    }
    if (probe)
        probe->restart();
    window.findChild<DeviceListView *>()->handleClick(-1, DeviceListView::TagRefresh);
    const qint64 refreshMs = waitUntilOnline(list, count);
    if (refreshMs < 0) {
        std::fprintf(stderr, "refresh: %d of %d rows online (%s)\n", onlineRows(list), count,
                     qPrintable(rowStates(list)));
        return 1;
    }
    if (probe) {
        const double refreshGap = probe->longestGapMs();
        std::printf("search_%d_max_frame_gap_ms: %.1f ms\n", count, std::max(firstGap, refreshGap));
        std::printf("search_%d_start_max_frame_gap_ms: %.1f ms\n", count, firstGap);
        std::printf("search_%d_refresh_max_frame_gap_ms: %.1f ms\n", count, refreshGap);
        std::printf("search_%d_max_frame_cpu_ms: %.1f ms\n", count, std::max(firstCpu, probe->longestCpuMs()));
        return 0;
    }
    std::printf("discovery_%d_all_online_ms: %lld ms\n", count, qlonglong(firstMs));
    std::printf("discovery_%d_refresh_all_online_ms: %lld ms\n", count, qlonglong(refreshMs));

    // Let the search's time-out pass before idling.
    runFor(SearchTimeoutMs + 500);
    const double cpuBefore = CpuSeconds();
    QElapsedTimer idle;
    idle.start();
    runFor(IdleMs);
    const double idlePercent = (CpuSeconds() - cpuBefore) * 1000.0 * 100.0 / double(idle.elapsed());
    if (onlineRows(list) != count) {
        std::fprintf(stderr, "only %d of %d rows stayed online while idle\n", onlineRows(list), count);
        return 1;
    }
    std::printf("idle_cpu_%d_percent: %.2f %%\n", count, idlePercent);
    std::printf("rss_%d_mb: %.1f MB\n", count, ResidentMegabytes());
    return 0;
}
