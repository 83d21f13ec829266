// Saves pictures of the main window, drawn offscreen, in English and in
// Chinese: the More page, the device settings popup and the lock screen, and,
// against a simulated device on 127.0.0.1, its control panel, an output's
// task list and the task editor.
//   tavorin-screenshots DIR

#include "AppPaths.h"
#include "ControlPanel.h"
#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "FakeDialogs.h"
#include "MainWindow.h"
#include "OutputRow.h"
#include "PanelHarness.h"
#include "Platform.h"
#include "SettingsFile.h"
#include "SimDevice.h"
#include "TaskList.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace {
constexpr int WaitMs = 5000;

const struct {
    const char *button;
    QString suffix;
} Languages[] = {{"englishButton", QStringLiteral("_en")},
                 {"chineseButton", QStringLiteral("_cn")}};

void clickNamed(QWidget &window, const char *name)
{
    QWidget *target = window.findChild<QWidget *>(QString::fromLatin1(name));
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

bool save(QWidget &window, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    const bool ok = window.grab().save(path);
    qInfo("%s %s", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// A device with output 2 and input 1 on, output 1 named "Lamp" and three
// timed tasks on output 1. It sends every reply in two TCP segments, as
// `tavorin-devsim --split` does: the panel must not notice.
bool shootPanelAndTasks(const QDir &out)
{
    SimDeviceConfig splitting;
    splitting.splitReplies = true;
    PanelHarness h(splitting);
    SimDevice &device = h.device();
    device.handleRequest(DeviceRequest::outputOn(2));
    device.setInput(1, true);
    device.handleRequest(DeviceRequest::setChannelName(ChannelOutput, 1, ChannelName{2, 0, QStringLiteral("Lamp")}));
    const QDateTime base(QDate(2026, 12, 24), QTime(7, 30));
    for (int i = 0; i < 3; ++i) {
        TimedTask task;
        task.enabled = true;
        task.repeat = TaskRepeat::Daily;
        task.startTime = base.addSecs(3600 * i);
        task.command = i % 2 ? DeviceRequest::outputOff(1) : DeviceRequest::outputOn(1);
        device.handleRequest(DeviceRequest::addTask(task));
    }
    if (!h.selectDevice())
        return false;
    QTest::qWait(ControlPanel::SlideMs + 100);
    const auto &tasks = *h.window().findChild<TaskList *>();
    bool ok = true;
    for (const auto &[button, suffix] : Languages) {
        clickNamed(h.window(), button);
        ok &= save(h.window(), out, QStringLiteral("panel") + suffix);
        PanelHarness::click(PanelHarness::part(h.panel().outputRow(0), "tasksButton"));
        ok &= QTest::qWaitFor([&tasks] { return tasks.count() == 3; }, WaitMs);
        ok &= save(h.window(), out, QStringLiteral("tasklist") + suffix);
        clickNamed(h.window(), "tasksAddButton");
        qobject_cast<QComboBox *>(h.named(QStringLiteral("newTaskScheduleCombo")))->setCurrentIndex(2);
        ok &= save(h.window(), out, QStringLiteral("taskadd") + suffix);
        h.window().closeAllPopups();
    }
    return ok;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Platform::installFontSubstitutions();
    if (argc != 2) {
        qWarning("usage: tavorin-screenshots DIR");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    QTemporaryDir data;
    AppPaths::setDataDir(data.path());
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    QFile ini(data.filePath(QStringLiteral("program.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[System]\nLanguage=0\nUDPSCanPort=%1\n").arg(probe.localPort()).toUtf8());
    ini.close();
    probe.close();

    FakeDialogs dialogs;
    SettingsFile settings(ini.fileName());
    MainWindow window(settings, QStringLiteral("127.0.0.1"));
    window.show();
    window.showSearchOverlay(false);

    // The page slides in; the picture is taken once it is in place.
    const auto pageInPlace = [&window](const char *name) {
        const QWidget *page = window.findChild<QWidget *>(QString::fromLatin1(name));
        const bool inPlace = QTest::qWaitFor([page] { return page->pos().y() == 0; }, WaitMs);
        QTest::qWait(50); // the slide's end hides the other pages
        return inPlace;
    };
    bool ok = true;
    for (const auto &[button, suffix] : Languages) {
        clickNamed(window, button);
        // Every popup over the dimmed window, with the buttons of its bars.
        for (const MainWindow::Popup popup :
             {MainWindow::PopupTasks, MainWindow::PopupNewTask, MainWindow::PopupPassword, MainWindow::PopupRegister,
              MainWindow::PopupDeviceSettings, MainWindow::PopupCloudDevices, MainWindow::PopupRename, MainWindow::PopupFeedback,
              MainWindow::PopupInfraredLearn, MainWindow::PopupAddDevice}) {
            window.showPopup(popup);
            ok &= save(window, out, QStringLiteral("popup%1").arg(int(popup), 2, 10, QLatin1Char('0')) + suffix);
            window.closeAllPopups();
        }
        clickNamed(window, "moreTab");
        ok &= pageInPlace("morePage");
        ok &= save(window, out, QStringLiteral("more") + suffix);
        window.showPopup(MainWindow::PopupDeviceSettings);
        ok &= save(window, out, QStringLiteral("devsettings") + suffix);
        window.closeAllPopups();
        window.setScreenLocked(true);
        ok &= save(window, out, QStringLiteral("lock") + suffix);
        window.setScreenLocked(false);
        clickNamed(window, "deviceTab");
        ok &= pageInPlace("devicePage");
    }
    // Tabs clicked faster than a page slides in: the last one is in front.
    clickNamed(window, "moreTab");
    QTest::qWait(50);
    clickNamed(window, "deviceTab");
    QTest::qWait(50);
    clickNamed(window, "moreTab");
    ok &= pageInPlace("morePage");
    ok &= save(window, out, QStringLiteral("fasttabs"));
    ok &= shootPanelAndTasks(out);
    return ok ? 0 : 1;
}
