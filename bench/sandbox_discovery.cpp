// A full LAN in the sandbox (one tavorin-devsim with an address per device):
// how long from the search until every session is online, what the client
// costs in CPU while all links sit idle, and its resident memory.
// scripts/bench runs it through scripts/lan-sandbox. The figures keep the
// names of the 256-device goal; 10.77.0.0/24 holds 253 device addresses
// (.2 to .254, beside the client's .1), so that is the count measured.

#include "AppPaths.h"
#include "DeviceRow.h"
#include "LanSearch.h"
#include "Ports.h"
#include "ProcessUsage.h"
#include "SandboxGuard.h"
#include "SearchReply.h"
#include "Wire.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int DeviceCount = 253;
constexpr int OnlineLimitMs = 10000;
constexpr int IdleMs = 10000;

// Runs `loop` until something quits it or `ms` have passed.
void runEventLoopFor(QEventLoop &loop, int ms)
{
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(ms);
    loop.exec();
}

// The device list's part in the search: one session per MAC, each put on
// the LAN by its reply.
class Fleet
{
public:

    void add(const SearchReply &rcd)
    {
        const QByteArray mac = Wire::bytesOf(rcd.mac).toByteArray();
        DeviceRow *&dev = m_byMac[mac];
        if (!dev) {
            m_sessions.push_back(std::make_unique<DeviceRow>());
            dev = m_sessions.back().get();
            QObject::connect(dev, &DeviceRow::linkStateChanged, dev,
                             [this, dev](LinkRoute, LinkState state) { track(dev, state); });
        }
        dev->applySearchReply(rcd);
    }

    qsizetype online() const { return m_online.size(); }

    bool waitUntilAllOnline(int ms)
    {
        if (m_online.size() != DeviceCount)
            runEventLoopFor(m_allOnline, ms);
        return m_online.size() == DeviceCount;
    }

private:
    void track(DeviceRow *dev, LinkState state)
    {
        if (state == LinkState::Online)
            m_online.insert(dev);
        else
            m_online.remove(dev);
        if (m_online.size() == DeviceCount)
            m_allOnline.quit();
    }

    // Sessions report their close as they are destroyed, so they go first.
    QEventLoop m_allOnline;
    QSet<DeviceRow *> m_online;
    QHash<QByteArray, DeviceRow *> m_byMac;
    std::vector<std::unique_ptr<DeviceRow>> m_sessions;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!insideLanSandbox()) {
        std::fprintf(stderr, "sandbox_discovery_256: runs only inside scripts/lan-sandbox (it broadcasts)\n");
        return 2;
    }
    QTemporaryDir dataDir;
    AppPaths::setDataDir(dataDir.path());

    Fleet fleet;
    LanSearch searcher(Ports::searchUdp);
    if (!searcher.setListening(true)) {
        std::fprintf(stderr, "search port: %s\n", qPrintable(searcher.errorString()));
        return 1;
    }
    QObject::connect(&searcher, &LanSearch::replyReceived, &searcher,
                     [&fleet](const SearchReply &rcd) { fleet.add(rcd); });

    QElapsedTimer clock;
    clock.start();
    searcher.search();
    const bool allOnline = fleet.waitUntilAllOnline(OnlineLimitMs);
    const qint64 onlineMs = clock.elapsed();
    if (!allOnline) {
        std::fprintf(stderr, "only %lld of %d devices online after %d ms\n",
                     qlonglong(fleet.online()), DeviceCount, OnlineLimitMs);
        return 1;
    }

    const double cpuBefore = CpuSeconds();
    QElapsedTimer idle;
    idle.start();
    QEventLoop idleLoop;
    runEventLoopFor(idleLoop, IdleMs);
    const double idlePercent = (CpuSeconds() - cpuBefore) * 1000.0 * 100.0 / double(idle.elapsed());

    std::printf("discovery_256_devices: %d devices\n", DeviceCount);
    std::printf("discovery_256_all_online_ms: %lld ms\n", qlonglong(onlineMs));
    std::printf("idle_cpu_256_percent: %.2f %%\n", idlePercent);
    std::printf("rss_256_mb: %.1f MB\n", ResidentMegabytes());
    return 0;
}
