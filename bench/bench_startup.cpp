// Start-up to the first painted frame: the program's window with 1021 stored
// devices against a bare QWidget window of the same size, and to the first
// frame that shows the first screenful of device rows, names and states
// drawn, the list at its top (what a user waits for). Each start is a fresh
// process of this program (so library loading counts), the kinds take
// turns, and each figure is the median of ten starts. The child says
// "painted" once the frame it waits for has been flushed.
//   bench_startup                               the figures
//   bench_startup --child bare|window|rows INI  one start (what the figures run)

#include "AppPaths.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "FileDescriptors.h"
#include "MainWindow.h"
#include "NoDialogs.h"
#include "Platform.h"
#include "SettingsFile.h"
#include "StoredDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <vector>

namespace {

constexpr int StoredDeviceCount = 1021;
constexpr int Starts = 10;
constexpr int StartLimitMs = 60000;

// Tells the parent after the first frame that shows what it waits for: the
// queued check runs once the paint events of the frame have been handled
// and the frame flushed.
class FirstFrame : public QObject
{
public:
    // Whether the frame just flushed shows it; `painted` holds every widget
    // painted so far.
    using Shown = std::function<bool(const std::set<const QObject *> &painted)>;
    explicit FirstFrame(Shown shown) : m_shown(std::move(shown)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_painted.insert(watched);
            if (!m_checkQueued) {
                m_checkQueued = true;
                QMetaObject::invokeMethod(this, &FirstFrame::check, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void check()
    {
        m_checkQueued = false;
        if (m_done || !m_shown(m_painted))
            return;
        m_done = true;
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
    }

    Shown m_shown;
    std::set<const QObject *> m_painted;
    bool m_checkQueued = false;
    bool m_done = false;
};

// The first screenful of the list: every row that the list's view shows
// from its top has been painted with its name (its state is drawn in the
// same paint). Rows further down may still be on their way.
bool firstScreenfulDrawn(const QWidget &window, const std::set<const QObject *> &painted)
{
    const auto *list = window.findChild<DeviceListView *>();
    const auto *view = window.findChild<QScrollArea *>(QStringLiteral("deviceRowScrollArea"));
    if (!list || !view || !list->isVisible() || view->viewport()->height() <= 0)
        return false;
    const int inView = (view->viewport()->height() + DeviceRow::RowHeight - 1) / DeviceRow::RowHeight;
    if (list->count() < std::min(inView, StoredDeviceCount))
        return false;
    for (int i = 0; i < std::min(inView, StoredDeviceCount); ++i) {
        const DeviceRow *row = list->row(i);
        if (!row->isVisible() || row->visibleRegion().isEmpty() || !painted.contains(row) || row->name().isEmpty())
            return false;
    }
    return true;
}

int child(int argc, char *argv[])
{
    const bool bareQt = qstrcmp(argv[2], "bare") == 0;
    const bool rows = qstrcmp(argv[2], "rows") == 0;
    if (!bareQt)
        reserveFileDescriptors(LinkDescriptorCount); // as main() does, before any thread
    QApplication app(argc, argv);
    const QWidget *shownWindow = nullptr;
    FirstFrame firstFrame([&](const std::set<const QObject *> &painted) {
        return !rows || (shownWindow && firstScreenfulDrawn(*shownWindow, painted));
    });
    app.installEventFilter(&firstFrame);
    if (bareQt) {
        QWidget window;
        window.resize(1024, 680);
        window.show();
        return app.exec();
    }
    // As main() does, less the single-instance lock; the search goes to
    // loopback and a free port, so no packet leaves the machine.
    QApplication::setApplicationName(QStringLiteral("Tavorin"));
    Platform::installFontSubstitutions();
    NoDialogs noDialogs;
    setDialogs(&noDialogs);
    const QString iniPath = QString::fromLocal8Bit(argv[3]);
    AppPaths::setDataDir(QFileInfo(iniPath).path());
    SettingsFile ini(iniPath);
    MainWindow window(ini, QStringLiteral("127.0.0.1"), nullptr, MainWindow::Start::AfterFirstFrame);
    shownWindow = &window;
    window.show();
    return app.exec();
}

QString writeStoredDevices(const QTemporaryDir &dir)
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    const QString path = dir.filePath(QStringLiteral("program.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("[System]\nUDPSCanPort=%1\n").arg(probe.localPort()).toUtf8());
    file.close();
    SettingsFile ini(path);
    ini.load();
    StoredDevices devs;
    for (int n = 0; n < StoredDeviceCount; ++n) {
        StoredDevice dev;
        dev.name = QStringLiteral("Device %1").arg(n + 1);
        dev.macText = QStringLiteral("02-54-56-00-%1-%2")
                      .arg(n >> 8, 2, 16, QLatin1Char('0'))
                      .arg(n & 0xFF, 2, 16, QLatin1Char('0'))
                      .toUpper();
        dev.password = QStringLiteral("velto");
        dev.deviceType = 1;
        dev.capabilities = 6;
        devs.append(dev);
    }
    return ini.saveDevices(devs) ? path : QString();
}

// Milliseconds from starting the child to its first frame, or -1.
double startToFirstFrame(const QString &kind, const QString &iniPath)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind, iniPath});
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(StartLimitMs))
            return -1;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    process.kill();
    process.waitForFinished();
    return ms;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString iniPath = writeStoredDevices(dir);
    if (iniPath.isEmpty()) {
        std::fprintf(stderr, "bench_startup: could not write the stored devices\n");
        return 1;
    }
    std::vector<double> bare, window, rows;
    for (int i = 0; i < Starts; ++i) {
        bare.push_back(startToFirstFrame(QStringLiteral("bare"), iniPath));
        window.push_back(startToFirstFrame(QStringLiteral("window"), iniPath));
        rows.push_back(startToFirstFrame(QStringLiteral("rows"), iniPath));
        if (bare.back() < 0 || window.back() < 0 || rows.back() < 0) {
            std::fprintf(stderr, "bench_startup: a start painted nothing within %d ms\n", StartLimitMs);
            return 1;
        }
    }
    const double bareMs = median(bare), windowMs = median(window), rowsMs = median(rows);
    std::printf("startup_bare_qt_ms: %.1f ms\n", bareMs);
    std::printf("startup_%d_ms: %.1f ms\n", StoredDeviceCount, windowMs);
    std::printf("startup_%d_over_bare_qt: %.2f ratio\n", StoredDeviceCount, windowMs / bareMs);
    std::printf("startup_%d_rows_ms: %.1f ms\n", StoredDeviceCount, rowsMs);
    std::printf("startup_%d_rows_over_bare_qt: %.2f ratio\n", StoredDeviceCount, rowsMs / bareMs);
    return 0;
}
