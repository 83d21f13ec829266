// Saves pictures of the main window, drawn offscreen, in English and in
// Chinese: the More page, the device settings popup and the lock screen, and,
// against a simulated device on 127.0.0.1, its control panel, an output's
// task list and the task editor.
//   tavorin-screenshots DIR

#include "FakeDialogs.h"
#include "PanelHarness.h"
#include "SimDevice.h"
#include "frmMain.h"
#include "untIOTCtrlList.h"
#include "untIOTOutCtrl.h"
#include "untIni.h"
#include "untPaths.h"
#include "untPlatform.h"
#include "untTaskList.h"
#include "zelGPIOAPI.h"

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
} Languages[] = {{"rctngl_MainSetting_EN", QStringLiteral("_en")},
                 {"rctngl_MainSetting_CN", QStringLiteral("_cn")}};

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
    device.handleRequest(TZEL_GPIOAPI::Out_Set_ON(2));
    device.setInput(1, true);
    device.handleRequest(TZEL_GPIOAPI::Name_Set_One(IO_OUT, 1, TIOName{2, 0, QStringLiteral("Lamp")}));
    const QDateTime base(QDate(2026, 12, 24), QTime(7, 30));
    for (int i = 0; i < 3; ++i) {
        TTaskRcd task;
        task.Enable = true;
        task.LoopStyle = TASK_LOOP_DAY;
        task.StartTime = base.addSecs(3600 * i);
        task.CMD = i % 2 ? TZEL_GPIOAPI::Out_Set_OFF(1) : TZEL_GPIOAPI::Out_Set_ON(1);
        device.handleRequest(TZEL_GPIOAPI::Task_Set_Add(task));
    }
    if (!h.selectDevice())
        return false;
    QTest::qWait(TZEL_IOTCtrlList::SlideMs + 100);
    const auto &tasks = *h.window().findChild<TZEL_IOTTaskList *>();
    bool ok = true;
    for (const auto &[button, suffix] : Languages) {
        clickNamed(h.window(), button);
        ok &= save(h.window(), out, QStringLiteral("panel") + suffix);
        PanelHarness::click(PanelHarness::part(h.panel().OutItems(0), "Tmg_Task"));
        ok &= QTest::qWaitFor([&tasks] { return tasks.Count() == 3; }, WaitMs);
        ok &= save(h.window(), out, QStringLiteral("tasklist") + suffix);
        clickNamed(h.window(), "img_PopTask_Add");
        qobject_cast<QComboBox *>(h.named(QStringLiteral("cbb_PopTaskAdd_WeekStyle")))->setCurrentIndex(2);
        ok &= save(h.window(), out, QStringLiteral("taskadd") + suffix);
        h.window().CloseAllPopups();
    }
    return ok;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    if (argc != 2) {
        qWarning("usage: tavorin-screenshots DIR");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    QTemporaryDir data;
    SetAppDataDir(data.path());
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    QFile ini(data.filePath(QStringLiteral("program.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[System]\nLanguage=0\nUDPSCanPort=%1\n").arg(probe.localPort()).toUtf8());
    ini.close();
    probe.close();

    FakeDialogs dialogs;
    TIniFile settings(ini.fileName());
    Tfrm_Main window(settings, QStringLiteral("127.0.0.1"));
    window.show();
    window.ShowSearchOverlay(false);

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
        for (const Tfrm_Main::Popup popup :
             {Tfrm_Main::PopTask, Tfrm_Main::PopTaskAdd, Tfrm_Main::PopPassword, Tfrm_Main::PopRegister,
              Tfrm_Main::PopDevInfo, Tfrm_Main::PopCloudDev, Tfrm_Main::PopReName, Tfrm_Main::PopFeedList,
              Tfrm_Main::PopRedStudy, Tfrm_Main::PopAddmini}) {
            window.ShowPopup(popup);
            ok &= save(window, out, QStringLiteral("popup%1").arg(int(popup), 2, 10, QLatin1Char('0')) + suffix);
            window.CloseAllPopups();
        }
        clickNamed(window, "img_Other");
        ok &= pageInPlace("rctngl_More_Back");
        ok &= save(window, out, QStringLiteral("more") + suffix);
        window.ShowPopup(Tfrm_Main::PopDevInfo);
        ok &= save(window, out, QStringLiteral("devsettings") + suffix);
        window.CloseAllPopups();
        window.LockScreen(true);
        ok &= save(window, out, QStringLiteral("lock") + suffix);
        window.LockScreen(false);
        clickNamed(window, "img_Dev");
        ok &= pageInPlace("rctngl_Dev_Back");
    }
    // Tabs clicked faster than a page slides in: the last one is in front.
    clickNamed(window, "img_Other");
    QTest::qWait(50);
    clickNamed(window, "img_Dev");
    QTest::qWait(50);
    clickNamed(window, "img_Other");
    ok &= pageInPlace("rctngl_More_Back");
    ok &= save(window, out, QStringLiteral("fasttabs"));
    ok &= shootPanelAndTasks(out);
    return ok ? 0 : 1;
}
