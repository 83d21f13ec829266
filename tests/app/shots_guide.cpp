// Pictures for the user guide in README.md, drawn offscreen against
// simulated devices on 127.0.0.1: the device list, a device's control panel,
// the timed tasks of an output and the More page.
//   tavorin-guide-shots DIR

#include "DeviceRequest.h"
#include "PanelHarness.h"

#include "ControlPanel.h"
#include "DeviceListView.h"
#include "DeviceReplyDecoder.h"
#include "DeviceRow.h"
#include "MainWindow.h"
#include "OutputRow.h"
#include "Platform.h"
#include "SimDevice.h"
#include "SimServer.h"
#include "TaskList.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace {

// The longest time any qWaitFor here waits for a condition.
constexpr int WaitMs = 5000;
constexpr int SettleMs = 800; // slide-in animations are 300 ms

// Waits SettleMs before every grab, so that a slide started by the previous click has ended.
bool save(QWidget &window, const QDir &dir, const char *name)
{
    QTest::qWait(SettleMs);
    const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    const bool ok = window.grab().save(path);
    qInfo("%s %s", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// An empty list counts as all online.
bool allOnline(const DeviceListView &list)
{
    for (int i = 0; i < list.count(); ++i) {
        if (list.row(i)->linkState() != LinkState::Online)
            return false;
    }
    return true;
}

// A few more devices, added by hand as the manual add dialog does.
bool addNeighbours(SimServer &server, DeviceListView &list)
{
    // Each neighbour gets port 0, so the server picks its TCP port. The last MAC byte is i + 1,
    // giving three distinct addresses ending in 1, 2 and 3.
    const char *names[] = {"Garden pump", "Workshop", "Aquarium"};
    for (int i = 0; i < 3; ++i) {
        SimDeviceConfig config;
        config.name = QString::fromUtf8(names[i]);
        config.tcpPort = 0;
        config.mac = {0x02, 0x54, 0x56, 0x00, 0x01, quint8(i + 1)};
        if (!server.addDevice(config))
            return false;
        // The row is added with the port the server reports for device i, so devices must be added
        // to this server in this order.
        if (!list.addByHand(MacAddress::toText(config.mac), QStringLiteral("127.0.0.1"),
                          QString::number(server.tcpPort(i)), config.password))
            return false;
    }
    // The list also holds the harness's own device, so this waits until every row is online.
    return QTest::qWaitFor([&list] { return allOnline(list); }, WaitMs);
}

void storeTasks(SimDevice &device)
{
    // The three tasks start 0, 5 and 10 hours after base. They switch output 1 on, off and on, and
    // the third is left disabled. Each covers the first five of the seven week days.
    const QDateTime base(QDate(2026, 12, 24), QTime(7, 30));
    for (int i = 0; i < 3; ++i) {
        TimedTask task;
        task.enabled = i != 2;
        task.repeat = TaskRepeat::Daily;
        task.startTime = base.addSecs(3600 * 5 * i);
        task.command = i % 2 ? DeviceRequest::outputOff(1) : DeviceRequest::outputOn(1);
        task.weekDays = {true, true, true, true, true, false, false};
        // Stored straight into the simulated device without the network. The list only reads them
        // once the tasks button is pressed.
        device.handleRequest(DeviceRequest::addTask(task));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Platform::installFontSubstitutions();
    if (argc != 2) {
        qWarning("usage: tavorin-guide-shots DIR");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    SimDeviceConfig config;
    config.name = QStringLiteral("Hall lights");
    PanelHarness h(config);
    SimServer neighbours;
    if (!addNeighbours(neighbours, h.devList())) {
        qWarning("the simulated devices did not come online");
        return 1;
    }
    bool ok = save(h.window(), out, "devices");

    // The tasks are in place before the panel opens, so the count reaches 3 as soon as the list
    // loads.
    storeTasks(h.device());
    if (!h.selectDevice()) {
        qWarning("the control panel did not open");
        return 1;
    }
    ok &= save(h.window(), out, "panel");

    // Opens the task list of the first output row.
    PanelHarness::click(PanelHarness::part(h.panel().outputRow(0), "tasksButton"));
    const TaskList &tasks = *h.window().findChild<TaskList *>();
    if (!QTest::qWaitFor([&tasks] { return tasks.count() == 3; }, WaitMs)) {
        qWarning("the task list did not load");
        return 1;
    }
    ok &= save(h.window(), out, "tasks");

    // Closes the task popup so the More page is grabbed without it.
    h.window().closeAllPopups();
    PanelHarness::click(h.named(QStringLiteral("moreTab")));
    ok &= save(h.window(), out, "more");
    return ok ? 0 : 1;
}
