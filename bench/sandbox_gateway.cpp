// tavorin-gateway with every device of the LAN sandbox (run by scripts/bench
// through scripts/lan-sandbox, as many devices as it was given): the time
// from its start until the broker shows them all available, then its CPU
// use over 10 s of keeping them (reads every second by default, or at the
// interval given after the count) and its resident memory. Goals for 1021
// devices: all available in under 2 s, idle CPU under 2 %, RSS under 100 MB.

#include "GatewayBench.h"

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int IdleSeconds = 10;

// user + system time of a process, in clock ticks.
long cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().split(')').last().split(' ');
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    return fields.value(12).toLong() + fields.value(13).toLong();
}

double rssMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1021;
    // The read interval; the default one unless given.
    const int intervalMs = argc > 2 ? std::atoi(argv[2]) : 1000;
    QTemporaryDir dir;
    QProcess broker, gateway;
    const quint16 brokerPort = GatewayBench::freeTcpPort();
    if (!GatewayBench::startBroker(broker, brokerPort, dir.filePath(QStringLiteral("mosquitto.conf")))) {
        std::printf("gateway_%d_all_available_ms: failed (no broker)\n", count);
        return 1;
    }
    GatewayBench::Subscriber client;
    client.connect(brokerPort);
    client.subscribe("tavorin/+/availability");
    QElapsedTimer clock;
    clock.start();
    GatewayBench::startGateway(gateway, dir.filePath(QStringLiteral("gateway.conf")),
                               QStringLiteral("[mqtt]\nport=%1\n[gateway]\nsearch=all\ninterval_ms=%2\n")
                                   .arg(brokerPort)
                                   .arg(intervalMs));
    QSet<QString> online;
    const bool all = client.wait([&](const QString &topic, const QByteArray &payload) {
        if (payload == "online")
            online.insert(topic);
        return online.size() >= count;
    }, 60000);
    const qint64 allMs = clock.elapsed();
    if (all)
        std::printf("gateway_%d_all_available_ms: %lld ms\n", count, allMs);
    else
        std::printf("gateway_%d_all_available_ms: failed (%lld of %d after %lld ms)\n", count, qint64(online.size()), count,
                    allMs);

    // Idle: nothing asked of it but its own reads.
    QThread::sleep(2);
    const qint64 pid = gateway.processId();
    const long before = cpuTicks(pid);
    QThread::sleep(IdleSeconds);
    const long after = cpuTicks(pid);
    const double percent = 100.0 * double(after - before) / double(sysconf(_SC_CLK_TCK)) / IdleSeconds;
    const QByteArray suffix = intervalMs == 1000 ? QByteArray() : QByteArray("_interval_") + QByteArray::number(intervalMs);
    std::printf("gateway_%d_idle_cpu_percent%s: %.2f %%\n", count, suffix.constData(), percent);
    std::printf("gateway_%d_rss_mb: %.1f MB\n", count, rssMb(pid));
    gateway.terminate();
    gateway.waitForFinished(5000);
    broker.terminate();
    broker.waitForFinished(3000);
    return all ? 0 : 1;
}
