// Click to shown: the time from a click on an output's power button to the
// row showing the device's answer, through the whole window (the request
// built, framed and sent, the reply received, scanned, decoded and applied,
// and the row repainted). The device is tavorin-devsim in its own process
// on 127.0.0.1, so its work does not run in the client's event loop. The raw
// TCP round trip of one request to the same device is measured in the same
// run, as the floor the window's own cost sits on. Goal: p99 under one
// 60 Hz frame (16.7 ms).

#include "AppPaths.h"
#include "BenchDevice.h"
#include "ControlPanel.h"
#include "DeviceListView.h"
#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "DeviceRow.h"
#include "MainWindow.h"
#include "OutputRow.h"
#include "RowParts.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <cstdio>
#include <optional>

namespace {

constexpr int Clicks = 300;
constexpr int RoundTrips = 300;
using BenchDevice::percentile;
using BenchDevice::startDevice;
using BenchDevice::StartTimeoutMs;

// Adds the device by hand, waits for its link, selects it and waits for the
// panel's read sequence to end.
ControlPanel *openPanel(MainWindow &window, quint16 port)
{
    auto *devices = window.findChild<DeviceListView *>();
    auto *panel = window.findChild<ControlPanel *>();
    if (!devices->addByHand(QStringLiteral("02-54-56-00-00-01"), QStringLiteral("127.0.0.1"),
                          QString::number(port), DefaultDevicePassword))
        return nullptr;
    DeviceRow *dev = devices->row(devices->count() - 1);
    if (!QTest::qWaitFor([dev] { return dev->linkState() == LinkState::Online; }, StartTimeoutMs))
        return nullptr;
    QTest::mouseClick(dev, Qt::LeftButton, {}, rowPartPoint(dev, RowPart::Background));
    const bool read = QTest::qWaitFor([panel] { return panel->isOpen() && DeviceRequest::lastSentCode == 0; },
                                      StartTimeoutMs);
    // As a user would, click once the start-up search has ended: its
    // overlay's animation repaints the window 60 times a second.
    QWidget *searching = window.findChild<QWidget *>(QStringLiteral("searchOverlay"));
    const bool searchEnded = QTest::qWaitFor([searching] { return searching->isHidden(); },
                                             StartTimeoutMs);
    return read && searchEnded && panel->outputCount() > 0 ? panel : nullptr;
}

QList<double> clickToShown(ControlPanel &panel)
{
    OutputRow *row = panel.outputRow(0);
    QWidget *power = row->findChild<QWidget *>(QStringLiteral("powerButton"));
    QList<double> samples;
    for (int i = 0; i < Clicks; ++i) {
        const bool wanted = !row->isOn();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(power, Qt::LeftButton, {}, power->rect().center());
        while (row->isOn() != wanted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        row->repaint();
        samples << clock.nsecsElapsed() / 1e6;
    }
    return samples;
}

QList<double> rawRoundTrips(quint16 port)
{
    BenchDevice::RawLink link;
    if (!link.open(port))
        return {};
    QList<double> samples;
    for (int i = 0; i < RoundTrips; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!link.exchange(DeviceRequest::readOutputs()))
            return {};
        samples << clock.nsecsElapsed() / 1e6;
    }
    return samples;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir data;
    AppPaths::setDataDir(data.path());
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    QFile ini(data.filePath(QStringLiteral("program.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[System]\nLanguage=0\nUDPSCanPort=%1\n").arg(probe.localPort()).toUtf8());
    ini.close();
    probe.close();

    QProcess devsim;
    const std::optional<quint16> port = startDevice(devsim);
    if (!port) {
        std::fprintf(stderr, "bench_panel_rtt: tavorin-devsim did not start\n");
        return 1;
    }

    int rc = 0;
    {
        SettingsFile settings(ini.fileName());
        MainWindow window(settings, QStringLiteral("127.0.0.1"));
        window.show();
        ControlPanel *panel = openPanel(window, *port);
        const QList<double> raw = rawRoundTrips(*port);
        if (!panel || raw.isEmpty()) {
            std::fprintf(stderr, "bench_panel_rtt: no panel or no round trip\n");
            rc = 1;
        } else {
            const QList<double> shown = clickToShown(*panel);
            const double shownP50 = percentile(shown, 0.5);
            const double rawP50 = percentile(raw, 0.5);
            std::printf("click_to_shown_p50_ms: %.3f ms\n", shownP50);
            std::printf("click_to_shown_p99_ms: %.3f ms\n", percentile(shown, 0.99));
            std::printf("raw_rtt_p50_ms: %.3f ms\n", rawP50);
            std::printf("raw_rtt_p99_ms: %.3f ms\n", percentile(raw, 0.99));
            std::printf("click_to_shown_p50_over_raw_rtt: %.2f x\n", shownP50 / rawP50);
        }
    }
    devsim.terminate();
    devsim.waitForFinished(StartTimeoutMs);
    return rc;
}
