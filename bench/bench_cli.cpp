// tavorin-cli status against one device: the whole command as a script
// runs it (process start, settings, link, password, the six reads, output,
// exit), median of 20, next to the floor under it: the same link, password
// and reads through a raw socket in process, one raw round trip on an open
// link, and the start and exit of the program alone (--version).

#include "BenchDevice.h"
#include "DeviceRequest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int Runs = 20;

// Median of `Runs` timings of `step`, in ms; empty when a run fails.
std::optional<double> median(const std::function<bool()> &step)
{
    QList<double> samples;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!step())
            return std::nullopt;
        samples << clock.nsecsElapsed() / 1e6;
    }
    return BenchDevice::percentile(samples, 0.5);
}

bool runCli(const QStringList &arguments)
{
    QProcess cli;
    cli.start(QStringLiteral(TAVORIN_CLI), arguments);
    return cli.waitForFinished(BenchDevice::StartTimeoutMs) && cli.exitCode() == 0;
}

// What status sends for the simulator's channels: IO counts, outputs,
// inputs, PWM, registers, names.
bool rawStatus(quint16 port)
{
    BenchDevice::RawLink link;
    if (!link.open(port))
        return false;
    for (const QByteArray &read : {DeviceRequest::readIOCounts(), DeviceRequest::readOutputs(),
                                   DeviceRequest::readInputs(), DeviceRequest::readPwm(),
                                   DeviceRequest::readRegisters(), DeviceRequest::readChannelNames()}) {
        if (!link.exchange(read))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QProcess devsim;
    const std::optional<quint16> port = BenchDevice::startDevice(devsim);
    QTemporaryDir data;
    if (!port || !data.isValid()) {
        std::fprintf(stderr, "bench_cli: tavorin-devsim did not start\n");
        return 1;
    }
    const QString settings = data.filePath(QStringLiteral("program.ini"));
    const QString device = QStringLiteral("127.0.0.1:%1").arg(*port);

    BenchDevice::RawLink open;
    const auto status = median([&] { return runCli({QStringLiteral("status"), device, QStringLiteral("--settings"), settings}); });
    const auto raw = median([&] { return rawStatus(*port); });
    const auto start = median([] { return runCli({QStringLiteral("--version")}); });
    const bool linked = open.open(*port);
    const auto roundTrip = median([&] { return linked && open.exchange(DeviceRequest::readOutputs()); });
    devsim.terminate();
    devsim.waitForFinished(BenchDevice::StartTimeoutMs);
    if (!status || !raw || !start || !roundTrip) {
        std::fprintf(stderr, "bench_cli: a run failed\n");
        return 1;
    }
    std::printf("cli_status_ms: %.2f ms\n", *status);
    std::printf("cli_status_raw_link_ms: %.2f ms\n", *raw);
    std::printf("cli_raw_round_trip_ms: %.3f ms\n", *roundTrip);
    std::printf("cli_process_start_exit_ms: %.2f ms\n", *start);
    return 0;
}
