// The cloud pages of the window against tavorin-cloud on a thread of its own
// on 127.0.0.1 (its relay forwarding to simulated devices on 127.0.0.1 ports):
//   cloud_devices_1000_show_ms            "Manage cloud devices" click to the
//                                         popup's 1000 rows listed and the
//                                         cells in view built and painted
//                                         (median of 5)
//   cloud_devices_1000_decode_share_percent  of that, the reply's decoding
//   cloud_sync_local_256_online_ms        "Synchronized to local" click until
//                                         256 devices are LinkState::Online via the relay
//   cloud_stall_max_frame_gap_ms          longest gap between painted frames
//                                         of the busy indicator while the
//                                         server stalls a request

#include "AppPaths.h"
#include "CloudReplyDecoder.h"
#include "CloudServer.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "Platform.h"
#include "SettingsFile.h"
#include "SimServer.h"
#include "UserAccount.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <map>
#include <cstdio>
#include <vector>

namespace {

// Devices put on the bench account for the show benchmark; showDevices checks both the listed rows
// and each decoded reply against this count.
constexpr int CloudDevices = 1000;
// Used for the cloud records, the simulated devices and the relay entries alike, so index i names
// the same device in all three.
constexpr int SyncDevices = 256;
// After sorting, the median of the five runs is runs[2], the third fastest.
constexpr int ShowRuns = 5;

// Messages are the expected end of a flow here; nothing else may appear.
class QuietDialogs : public Dialogs
{
public:
    // Messages are swallowed so that a flow ending in one carries on; any other dialog ends the
    // run through stop().
    void message(const QString &) override {}
    // stop() never returns, so these overrides need no return value of their own.
    bool question(const QString &text) override { stop(text); }
    std::optional<QString> getText(const QString &, const QString &prompt, const QString &) override
    {
        stop(prompt);
    }
    QString getOpenFileName(const QString &filter) override { stop(filter); }

private:
    // Exits with status 1 at once, which also drops the results of the benchmarks still to come in
    // main.
    [[noreturn]] static void stop(const QString &text)
    {
        std::fprintf(stderr, "unexpected dialog: %s\n", qPrintable(text));
        std::exit(1);
    }
};

// Runs the event loop of the benchmark (not of the program) until `done`.
bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    // Checks `done` before each slice of at most 5 ms of event processing, so a condition already
    // true returns at once; false means the deadline (20 s by default) passed with `done` still
    // false.
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Sends a left press and then a release at the widget's centre, synchronously through sendEvent,
// so the handlers have run by the time this returns; the release carries no held buttons.
void press(QWidget *target)
{
    const QPointF at = target->rect().center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
}

// A small widget of the window that asks for a frame every 5 ms and notes
// when each frame is painted: the gaps are how long the window's thread was
// kept from painting.
class PaintClock : public QWidget
{
public:
    // Sits at 4×4 in the top-left corner and is raised above its siblings. Every 5 ms the timer
    // asks for an update; Qt merges pending updates, so a paint only happens when the window's
    // thread gets back to its event loop.
    explicit PaintClock(QWidget *window) : QWidget(window)
    {
        setGeometry(0, 0, 4, 4);
        show();
        raise();
        installEventFilter(this);
        connect(&m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_tick.start(5);
        m_clock.start();
    }
    // Largest difference between consecutive paint times in ms, 0 with fewer than two paints;
    // times 0, 5, 10, 180 give 170.
    qint64 longestGap() const
    {
        qint64 gap = 0;
        for (size_t i = 1; i < m_times.size(); ++i)
            gap = std::max(gap, m_times[i] - m_times[i - 1]);
        return gap;
    }

protected:
    // Returns false so that the paint event still reaches the widget after its time is noted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_times.push_back(m_clock.elapsed());
        return false;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    std::vector<qint64> m_times;
};

// Zero-padded hex of i/256 and i%256: i = 300 gives 01 and 2C, so "02-54-57-00-01-2C". Values of i
// below 65536 each give a distinct address.
QString macOf(int i)
{
    return QStringLiteral("02-54-57-00-%1-%2")
        .arg(i / 256, 2, 16, QLatin1Char('0'))
        .arg(i % 256, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The server, its relay and the simulated devices run on a thread of their
// own, as they would on other machines: the figures are the window's.
struct Bench {
    // Members are destroyed in reverse order, so ini outlives window and the temporary folder,
    // with the program.ini written into it, goes last.
    QTemporaryDir dir;
    QThread backendThread;
    // Owned by hand: after moveToThread they belong to backendThread and are deleted there, in the
    // destructor.
    CloudServer *server = new CloudServer;
    SimServer *sims = new SimServer;
    std::unique_ptr<SettingsFile> ini;
    std::unique_ptr<MainWindow> window;

    // The window goes first while the backend still runs. Then sims and server are deleted on
    // their own thread by a blocking job, and only then is the thread stopped and joined.
    ~Bench()
    {
        window.reset();
        backend([this] {
            delete sims;
            delete server;
        });
        backendThread.quit();
        backendThread.wait();
    }
    // Runs `job` on the backend's thread and waits for it.
    void backend(const std::function<void()> &job)
    {
        // Using server as the context runs `job` in the backend thread's event loop.
        // BlockingQueuedConnection makes the caller wait until it is done, so jobs may capture
        // locals by reference. Calling this from the backend thread itself would block forever.
        QMetaObject::invokeMethod(server, job, Qt::BlockingQueuedConnection);
    }
    // Objects are moved before the thread starts; both servers listen on system-chosen ports, and
    // the account must get a positive id, or start fails.
    bool start()
    {
        AppPaths::setDataDir(dir.path());
        server->moveToThread(&backendThread);
        sims->moveToThread(&backendThread);
        backendThread.start();
        bool ok = false;
        QString baseUrl;
        quint16 relayPort = 0;
        backend([&] {
            ok = server->listen(QHostAddress::LocalHost, 0) && server->listenRelay(QHostAddress::LocalHost, 0)
                && server->addAccount(QStringLiteral("bench"), QStringLiteral("bench")) > 0;
            baseUrl = server->baseUrl();
            relayPort = server->relayPort();
        });
        if (!ok)
            return false;
        // The bound socket supplies a UDP port for UDPSCanPort and holds it until start returns.
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        QFile file(dir.filePath(QStringLiteral("program.ini")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Language 0, cloud enabled, the relay port as TCPRemotePort and the local server as
        // CloudURL.
        file.write(QStringLiteral("[System]\nLanguage=0\nCloud=1\nUDPSCanPort=%1\nTCPRemotePort=%2\nCloudURL=%3\n")
                       .arg(probe.localPort())
                       .arg(relayPort)
                       .arg(baseUrl)
                       .toUtf8());
        file.close();
        {
            // The scope frees this port again before its number goes into Ports::routerUdp, ahead
            // of building the window.
            QUdpSocket router;
            router.bind(QHostAddress::LocalHost, 0);
            Ports::routerUdp = router.localPort();
        }
        ini = std::make_unique<SettingsFile>(file.fileName());
        // Takes the settings by reference, so ini must stay alive as long as the window does,
        // which the member order ensures.
        window = std::make_unique<MainWindow>(*ini, QStringLiteral("127.0.0.1"));
        window->show();
        window->showSearchOverlay(false);
        UserAccount::setLogin(QStringLiteral("bench"), QStringLiteral("bench"));
        return true;
    }
    // Cloud devices of the bench account, each with its own password.
    void addDevices(int count)
    {
        // Device i gets MAC macOf(i), password "p<i>" and name "Device <i>", and is activated for
        // the bench account; all of it runs as one blocking job.
        backend([this, count] {
            for (int i = 0; i < count; ++i) {
                server->addDevice(macOf(i), QStringLiteral("p%1").arg(i), QStringLiteral("Device %1").arg(i));
                server->activateDevice(macOf(i), QStringLiteral("bench"));
            }
        });
    }
    // Finds a child by object name, or null. idle() dereferences the result, so the window must
    // have a child named "content".
    QWidget *w(const char *name) const { return window->findChild<QWidget *>(QLatin1String(name)); }
    // The waits below take an enabled "content" widget as the sign that the window has finished
    // the flow it started.
    bool idle() const { return w("content")->isEnabled(); }
};

// Every row in the list's view has its cell.
bool viewFilled(QListWidget *list)
{
    // Starts from the row at the viewport's top-left; an empty list or a blank top spot gives
    // false. It walks down past hidden rows and stops at the first row starting at or below the
    // viewport's bottom; every row before that needs its item widget. With a 300 px viewport and
    // 40 px rows, rows 0–7 are checked.
    const QModelIndex top = list->indexAt({0, 0});
    if (!top.isValid())
        return false;
    for (int row = top.row(); row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        if (item->isHidden())
            continue;
        if (list->visualItemRect(item).top() >= list->viewport()->height())
            break;
        if (!list->itemWidget(item))
            return false;
    }
    return true;
}

// Posts the account and the digest of its password as a form to the download endpoint, spinning
// the event loop until the reply finishes. It returns whatever was read, even if the wait timed
// out.
QByteArray downloadBody(const QString &baseUrl)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/api.php/Device/download")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply =
        nam.post(request, QByteArrayLiteral("account=bench&password=") + Cloud::passwordDigest(QStringLiteral("bench")).toLatin1());
    waitFor([reply] { return reply->isFinished(); });
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// Each run closes all popups first so the click opens the list afresh. The clock stops only after
// posted events are flushed and the list is repainted synchronously, so painting counts in the
// figure.
int showDevices()
{
    Bench bench;
    if (!bench.start())
        return 1;
    bench.addDevices(CloudDevices);
    auto *list = bench.window->findChild<QListWidget *>(QStringLiteral("cloudDeviceList"));
    std::vector<double> runs;
    for (int run = 0; run < ShowRuns; ++run) {
        bench.window->closeAllPopups();
        QElapsedTimer clock;
        clock.start();
        press(bench.w("cloudDevicesButton"));
        if (!waitFor([&] { return bench.idle() && list->count() == CloudDevices && viewFilled(list); }))
            return 1;
        QCoreApplication::sendPostedEvents();
        list->repaint();
        runs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    const double showMs = runs[runs.size() / 2];

    // The same reply is fetched once outside the window, and its download time goes to stderr
    // only. The decode figure is the mean of 20 decodes, and the share is decode over show: 12 ms
    // of 240 ms prints 5.0 %.
    QElapsedTimer served;
    served.start();
    QString baseUrl;
    bench.backend([&] { baseUrl = bench.server->baseUrl(); });
    const QByteArray body = downloadBody(baseUrl);
    std::fprintf(stderr, "download alone: %.1f ms\n", double(served.nsecsElapsed()) / 1e6);
    QElapsedTimer decode;
    decode.start();
    constexpr int Decodes = 20;
    for (int i = 0; i < Decodes; ++i) {
        DeviceListReply devs;
        if (!Cloud::decodeReply(body, devs) || devs.data.size() != CloudDevices)
            return 1;
    }
    const double decodeMs = double(decode.nsecsElapsed()) / 1e6 / Decodes;
    std::printf("cloud_devices_1000_show_ms: %.1f ms\n", showMs);
    std::printf("cloud_devices_1000_decode_share_percent: %.1f %%\n", 100.0 * decodeMs / showMs);
    return 0;
}

// Each simulated device gets the same MAC bytes as macOf(i) and the same password "p<i>" as its
// cloud record. The relay is given that simulator's TCP port under the same MAC. The loop stops
// after the first simulator that cannot be added.
int syncToLocal()
{
    Bench bench;
    if (!bench.start())
        return 1;
    bench.addDevices(SyncDevices);
    bool simsUp = true;
    bench.backend([&] {
        for (int i = 0; i < SyncDevices && simsUp; ++i) {
            SimDeviceConfig config;
            config.mac = {0x02, 0x54, 0x57, 0x00, quint8(i / 256), quint8(i % 256)};
            config.password = QStringLiteral("p%1").arg(i);
            simsUp = bench.sims->addDevice(config) != nullptr;
            bench.server->addRelayDevice(QHostAddress::LocalHost, bench.sims->tcpPort(i), macOf(i));
        }
    });
    if (!simsUp)
        return 1;
    auto *devices = bench.window->findChild<DeviceListView *>();
    // True only with exactly SyncDevices rows, each of them Online.
    const auto online = [devices] {
        if (devices->count() != SyncDevices)
            return false;
        for (int i = 0; i < SyncDevices; ++i) {
            if (devices->row(i)->linkState() != LinkState::Online)
                return false;
        }
        return true;
    };
    QElapsedTimer clock;
    clock.start();
    press(bench.w("syncToLocalButton"));
    // On timeout, rows are counted by the integer value of their link state and printed to stderr
    // for diagnosis.
    if (!waitFor(online, 30000)) {
        std::map<int, int> states;
        for (int i = 0; i < devices->count(); ++i)
            ++states[int(devices->row(i)->linkState())];
        for (const auto &[state, n] : states)
            std::fprintf(stderr, "sync: state %d: %d rows\n", state, n);
        return 1;
    }
    std::printf("cloud_sync_local_256_online_ms: %.1f ms\n", double(clock.nsecsElapsed()) / 1e6);
    return 0;
}

// The server is set to stall before the click, and the paint clock exists from before the click,
// so its gaps include any time spent inside the press handlers. span starts only after press
// returns and ends when the window is idle again.
int stall()
{
    Bench bench;
    if (!bench.start())
        return 1;
    bench.backend([&] { bench.server->setFault(*CloudFault::parse(QStringLiteral("stall"))); });
    PaintClock clock(bench.window.get());
    press(bench.w("cloudDevicesButton"));
    QElapsedTimer span;
    span.start();
    if (!waitFor([&] { return bench.idle(); }))
        return 1;
    std::printf("cloud_stall_max_frame_gap_ms: %lld ms (request ended after %lld ms)\n",
                static_cast<long long>(clock.longestGap()), static_cast<long long>(span.elapsed()));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Widgets need a QApplication, and the quiet dialogs stay installed for all three benchmarks.
    // They are removed again before `dialogs` is destroyed.
    QApplication app(argc, argv);
    Platform::installFontSubstitutions();
    QuietDialogs dialogs;
    setDialogs(&dialogs);
    // Each benchmark builds its own Bench, with its own server, window and data folder, and
    // returns 0 or 1. OR-ing the results gives 1 if any failed, without stopping the later ones.
    int rc = showDevices();
    rc |= syncToLocal();
    rc |= stall();
    setDialogs(nullptr);
    return rc;
}
