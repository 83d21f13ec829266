// The whole window for MINUTES against 1021 devices in the LAN sandbox while
// devices restart, drop their links, fall silent and come back on a schedule
// with a fixed seed, and 40 of them are reached through tavorin-cloud's relay,
// whose process is restarted twice. Resident memory, CPU time and open
// descriptors are sampled every 10 s; at the end every device is up again
// and every row must say so. scripts/soak runs it:
//   lan-sandbox run --addrs 1021 -- sandbox_soak MINUTES DEVSIM CLOUD
// The simulators run in the sandbox's device side (ip netns exec), one
// process per group so that a group can be killed or stopped on its own.

#include "CloudServer.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "FileDescriptors.h"
#include "MainWindow.h"
#include "ProcessUsage.h"
#include "SandboxGuard.h"
#include "SandboxWindow.h"
#include "SettingsFile.h"
#include "StoredDevice.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int DeviceCount = 1021;
constexpr int GroupSize = 40;
constexpr quint32 Seed = 20261213;
constexpr int SampleMs = 10000;
constexpr int WarmUpMs = 5 * 60 * 1000;
constexpr int SettleLimitMs = 120000;
constexpr int StartLimitMs = 30000;
constexpr int CloudDownMs = 5000;
constexpr int DropAfterMs = 30000;
const QString Account = QStringLiteral("soak");

enum class Kind { Steady, Restarting, Dropping, Falling, Relayed };

// One simulator process serving a run of consecutive sandbox addresses.
class DeviceGroup
{
public:
    DeviceGroup(Kind kind, int first, int count) : m_kind(kind), m_first(first), m_count(count) {}

    Kind kind() const { return m_kind; }
    int count() const { return m_count; }
    // 10.77.0.2 and up, as the sandbox numbers its device addresses.
    QString address(int k) const
    {
        const int host = m_first + k + 2;
        return QStringLiteral("10.77.%1.%2").arg(host >> 8).arg(host & 0xFF);
    }
    QString mac(int k) const
    {
        const int n = k + 1;
        return QStringLiteral("02-54-56-%1-%2-%3")
            .arg(int(m_kind) + 1, 2, 10, QLatin1Char('0'))
            .arg(n >> 8, 2, 16, QLatin1Char('0'))
            .arg(n & 0xFF, 2, 16, QLatin1Char('0'))
            .toUpper();
    }
    QString password(int k) const { return QStringLiteral("soak%1").arg(m_first + k); }

    // Starts the simulator; `dropping` closes every link DropAfterMs after it opened.
    bool start(const QString &devsim, bool dropping)
    {
        QStringList addresses, passwords;
        for (int k = 0; k < m_count; ++k) {
            addresses << address(k);
            passwords << password(k);
        }
        QStringList arguments{QStringLiteral("netns"), QStringLiteral("exec"),
                              qEnvironmentVariable("TAVORIN_SANDBOX") + QStringLiteral("-dev"), devsim,
                              QStringLiteral("--addr"), addresses.join(u','),
                              QStringLiteral("--mac"), mac(0)};
        // Found through the relay only, which tells devices apart by password;
        // the others keep the factory one that a found device is tried with.
        if (m_kind == Kind::Relayed)
            arguments << QStringLiteral("--passwords") << passwords.join(u',') << QStringLiteral("--search-port")
                      << QStringLiteral("0") << QStringLiteral("--router-port") << QStringLiteral("0");
        if (dropping)
            arguments << QStringLiteral("--close-after") << QString::number(DropAfterMs);
        m_process = std::make_unique<QProcess>();
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
        m_process->start(QStringLiteral("ip"), arguments);
        return m_process->waitForStarted(StartLimitMs);
    }
    void kill()
    {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(StartLimitMs);
        m_process.reset();
    }
    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    // Stops or resumes the process: its links stay open and fall silent.
    void setStopped(bool stopped)
    {
        if (isRunning())
            ::kill(pid_t(m_process->processId()), stopped ? SIGSTOP : SIGCONT);
        m_stopped = stopped;
    }
    bool isStopped() const { return m_stopped; }

private:
    Kind m_kind;
    int m_first;
    int m_count;
    std::unique_ptr<QProcess> m_process;
    bool m_stopped = false;
};

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

struct Sample {
    double minutes;
    double rssMb;
    double cpuSeconds;
    int descriptors;
};

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

Sample sampleNow(const QElapsedTimer &clock)
{
    return {double(clock.elapsed()) / 60000.0, ResidentMegabytes(), CpuSeconds(), openDescriptors()};
}

// Least-squares slope of resident memory over the samples, in MB per hour.
double rssSlopePerHour(const std::vector<Sample> &samples)
{
    const double n = double(samples.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample &s : samples) {
        sx += s.minutes;
        sy += s.rssMb;
        sxx += s.minutes * s.minutes;
        sxy += s.minutes * s.rssMb;
    }
    const double denominator = n * sxx - sx * sx;
    return denominator > 0 ? (n * sxy - sx * sy) / denominator * 60.0 : 0;
}

int rowsNotOnline(const DeviceListView &list)
{
    int wrong = std::abs(list.count() - DeviceCount);
    for (int i = 0; i < list.count(); ++i)
        wrong += list.row(i)->linkState() != LinkState::Online;
    return wrong;
}

// "rows: R, not online by group: 02-54-56-01=N ..." for a failure message
// (the fourth MAC byte is the group).
QByteArray rowSummary(const DeviceListView &list)
{
    // Group and state ("02-54-56-02 Password error"): a group stuck in one
    // state points at its cause.
    QMap<QString, int> notOnline;
    for (int i = 0; i < list.count(); ++i) {
        const DeviceRow *row = list.row(i);
        if (row->linkState() != LinkState::Online)
            ++notOnline[row->macText().left(11) + u' ' + DeviceRow::stateText(row->linkState())];
    }
    QString text = QStringLiteral("rows: %1, not online by group and state:").arg(list.count());
    for (auto it = notOnline.cbegin(); it != notOnline.cend(); ++it)
        text += QStringLiteral(" %1=%2").arg(it.key()).arg(it.value());
    return text.toUtf8();
}

// Rows not online after waiting up to `limitMs` for all to be.
int settle(const DeviceListView &list, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (rowsNotOnline(list) > 0 && clock.elapsed() < limitMs)
        runFor(500);
    return rowsNotOnline(list);
}

class Soak
{
public:
    Soak(QString devsim, QString cloud) : m_devsim(std::move(devsim)), m_cloudProgram(std::move(cloud))
    {
        int first = 0;
        for (const Kind kind : {Kind::Restarting, Kind::Dropping, Kind::Falling, Kind::Relayed}) {
            m_groups.emplace_back(kind, first, GroupSize);
            first += GroupSize;
        }
        m_groups.emplace_back(Kind::Steady, first, DeviceCount - first);
    }

    bool startDevices()
    {
        for (DeviceGroup &group : m_groups) {
            if (!group.start(m_devsim, group.kind() == Kind::Dropping))
                return false;
        }
        runFor(3000); // every simulator has bound its addresses
        return true;
    }

    // The relayed group's account in a database of its own, then the server.
    bool startCloud(const QString &folder)
    {
        m_database = folder + QStringLiteral("/cloud.sqlite");
        m_httpPort = freePort();
        m_relayPort = freePort();
        {
            CloudServer seed;
            if (!seed.openDatabase(m_database) || seed.addAccount(Account, Account) <= 0)
                return false;
            const DeviceGroup &relayed = group(Kind::Relayed);
            for (int k = 0; k < relayed.count(); ++k) {
                if (!seed.addDevice(relayed.mac(k), relayed.password(k), QStringLiteral("Relayed %1").arg(k))
                    || !seed.activateDevice(relayed.mac(k), Account))
                    return false;
            }
        }
        return restartCloud();
    }

    bool restartCloud()
    {
        QStringList arguments{QStringLiteral("--db"), m_database,
                              QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(m_httpPort),
                              QStringLiteral("--relay-port"), QString::number(m_relayPort)};
        const DeviceGroup &relayed = group(Kind::Relayed);
        for (int k = 0; k < relayed.count(); ++k)
            arguments << QStringLiteral("--device") << relayed.mac(k) + u'=' + relayed.address(k);
        m_cloud = std::make_unique<QProcess>();
        m_cloud->setStandardOutputFile(QProcess::nullDevice());
        m_cloud->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_cloud->start(m_cloudProgram, arguments);
        return m_cloud->waitForStarted(StartLimitMs);
    }

    void stopCloud()
    {
        m_cloud->terminate();
        m_cloud->waitForFinished(StartLimitMs);
    }

    // The relayed devices as the program stored them after a synchronisation.
    bool writeSettings(const QString &path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("[System]\nTCPRemotePort=%1\nCloudURL=http://127.0.0.1:%2\n")
                       .arg(m_relayPort)
                       .arg(m_httpPort)
                       .toUtf8());
        file.close();
        SettingsFile ini(path);
        ini.load();
        StoredDevices devices;
        const DeviceGroup &relayed = group(Kind::Relayed);
        for (int k = 0; k < relayed.count(); ++k) {
            StoredDevice device;
            device.name = QStringLiteral("Relayed %1").arg(k);
            device.macText = relayed.mac(k);
            device.host = QStringLiteral("127.0.0.1");
            device.port = m_relayPort;
            device.password = relayed.password(k);
            device.deviceType = 1;
            device.capabilities = 6;
            devices.append(device);
        }
        return ini.saveDevices(devices);
    }

    // One step of the schedule; returns when the next one is due, in ms.
    int disturb(QRandomGenerator &random)
    {
        DeviceGroup &restarting = group(Kind::Restarting);
        DeviceGroup &falling = group(Kind::Falling);
        if (random.bounded(2) == 0) {
            if (restarting.isRunning())
                restarting.kill();
            else
                restarting.start(m_devsim, false);
        } else {
            falling.setStopped(!falling.isStopped());
        }
        return 15000 + int(random.bounded(30000));
    }

    // Everything up again, the dropping group without its fault.
    void restore()
    {
        DeviceGroup &restarting = group(Kind::Restarting);
        if (!restarting.isRunning())
            restarting.start(m_devsim, false);
        group(Kind::Falling).setStopped(false);
        DeviceGroup &dropping = group(Kind::Dropping);
        dropping.kill();
        dropping.start(m_devsim, false);
    }

    void stopAll()
    {
        for (DeviceGroup &group : m_groups) {
            group.setStopped(false);
            group.kill();
        }
        if (m_cloud)
            stopCloud();
    }

private:
    DeviceGroup &group(Kind kind)
    {
        return *std::find_if(m_groups.begin(), m_groups.end(), [kind](const DeviceGroup &g) { return g.kind() == kind; });
    }
    const DeviceGroup &group(Kind kind) const { return const_cast<Soak *>(this)->group(kind); }

    QString m_devsim;
    QString m_cloudProgram;
    std::vector<DeviceGroup> m_groups;
    QString m_database;
    quint16 m_httpPort = 0;
    quint16 m_relayPort = 0;
    std::unique_ptr<QProcess> m_cloud;
};

} // namespace

int main(int argc, char *argv[])
{
    reserveFileDescriptors(LinkDescriptorCount); // as main() does, before any thread
    QApplication app(argc, argv);
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 0;
    if (!insideLanSandbox() || minutes < 1 || argc != 4) {
        std::fprintf(stderr, "usage: lan-sandbox run --addrs 1021 -- sandbox_soak MINUTES DEVSIM CLOUD\n");
        return 2;
    }
    const SandboxWindowSetup setup;
    const QString iniPath = setup.iniPath();

    Soak soak(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    auto cleanUp = qScopeGuard([&] { soak.stopAll(); });
    if (!soak.startDevices() || !soak.startCloud(setup.dataPath()) || !soak.writeSettings(iniPath)) {
        std::fprintf(stderr, "sandbox_soak: the devices or the cloud did not start\n");
        return 1;
    }
    SettingsFile ini(iniPath);

    MainWindow window(ini);
    window.show();
    const DeviceListView &list = *window.findChild<DeviceListView *>();
    const int notOnlineAtStart = settle(list, SettleLimitMs);
    if (notOnlineAtStart > 0) {
        std::fprintf(stderr, "sandbox_soak: not all rows online at the start (%s)\n", rowSummary(list).constData());
        return 1;
    }
    const int descriptorsBefore = openDescriptors();

    QElapsedTimer clock;
    clock.start();
    const qint64 durationMs = qint64(minutes) * 60000;
    const qint64 warmUpMs = std::min<qint64>(WarmUpMs, durationMs / 3);
    std::vector<Sample> samples;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (clock.elapsed() < warmUpMs)
            return;
        samples.push_back(sampleNow(clock));
        // The curve, not only its slope, tells growth from a plateau.
        const Sample &s = samples.back();
        std::fprintf(stderr, "soak_sample: %.1f min, %.1f MB, %d descriptors\n", s.minutes, s.rssMb, s.descriptors);
    });
    sampler.start(SampleMs);

    QRandomGenerator random(Seed);
    qint64 nextDisturbance = 0;
    int cloudRestarts = 0;
    while (clock.elapsed() < durationMs) {
        if (clock.elapsed() >= nextDisturbance)
            nextDisturbance = clock.elapsed() + soak.disturb(random);
        if (cloudRestarts < 2 && clock.elapsed() >= durationMs * (cloudRestarts + 1) / 3) {
            soak.stopCloud();
            runFor(CloudDownMs);
            soak.restartCloud();
            ++cloudRestarts;
        }
        runFor(250);
    }
    sampler.stop();
    samples.push_back(sampleNow(clock));

    soak.restore();
    const int rowsWrong = settle(list, SettleLimitMs);
    if (rowsWrong > 0)
        std::fprintf(stderr, "sandbox_soak: at the end %s\n", rowSummary(list).constData());
    const int descriptorGrowth = openDescriptors() - descriptorsBefore;
    const Sample &first = samples.front();
    const Sample &last = samples.back();
    const double sampledSeconds = std::max(1.0, (last.minutes - first.minutes) * 60.0);
    const double cpuPercent = (last.cpuSeconds - first.cpuSeconds) * 100.0 / sampledSeconds;

    std::printf("soak_minutes: %d min\n", minutes);
    std::printf("soak_rss_slope_mb_per_hour: %.2f MB/h\n", rssSlopePerHour(samples));
    std::printf("soak_rss_end_mb: %.1f MB\n", last.rssMb);
    std::printf("soak_avg_cpu_percent: %.2f %%\n", cpuPercent);
    std::printf("soak_rows_wrong_at_end: %d rows\n", rowsWrong);
    std::printf("soak_fd_growth: %d descriptors\n", descriptorGrowth);
    return rowsWrong == 0 && descriptorGrowth <= 0 ? 0 : 1;
}
