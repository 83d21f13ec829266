// Saves pictures of the window at the screen's scale (QT_SCALE_FACTOR) with
// the keyboard in use, against a simulated device on 127.0.0.1: the device
// list with the keyboard on a row, the control panel with the focus on a
// power button, the add-device and device settings popups, and the window
// fitted to the screen it is on.
//   tavorin-scaledshots DIR TAG      (pictures DIR/<picture>_TAG.png)

#include "PanelHarness.h"

#include "ControlPanel.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "MainWindow.h"
#include "Platform.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

namespace {
constexpr int WaitMs = 5000;

bool save(QWidget &window, const QDir &dir, const QString &name, const QString &tag)
{
    const QString path = dir.filePath(QStringLiteral("%1_%2.png").arg(name, tag));
    const bool ok = window.grab().save(path);
    qInfo("%s %s (%gx)", ok ? "wrote" : "could not write", qPrintable(path), window.devicePixelRatioF());
    return ok;
}

void key(QWidget &window, Qt::Key k)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, k);
}

// Tab until the control of that name has the focus.
bool tabTo(QWidget &window, const QString &name)
{
    for (int step = 0; step < 80; ++step) {
        if (QApplication::focusWidget() && QApplication::focusWidget()->objectName() == name)
            return true;
        key(window, Qt::Key_Tab);
    }
    return false;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Platform::installFontSubstitutions();
    if (argc != 3) {
        qWarning("usage: tavorin-scaledshots DIR TAG");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString tag = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out.path());

    PanelHarness h;
    MainWindow &window = h.window();
    window.activateWindow();
    bool ok = QTest::qWaitForWindowActive(&window) && h.selectDevice();
    QTest::qWait(ControlPanel::SlideMs + 100);

    // The keyboard on the device's row, then on an output's power button.
    ok &= tabTo(window, QStringLiteral("rowHost"));
    h.devList().setCurrentIndex(h.session()->listIndex());
    ok &= save(window, out, QStringLiteral("devicelist"), tag);
    ok &= tabTo(window, QStringLiteral("powerButton"));
    key(window, Qt::Key_Down);
    ok &= save(window, out, QStringLiteral("panel"), tag);

    window.showPopup(MainWindow::PopupAddDevice);
    ok &= save(window, out, QStringLiteral("adddevice"), tag);
    window.closeAllPopups();
    window.showPopup(MainWindow::PopupDeviceSettings);
    key(window, Qt::Key_Tab);
    ok &= save(window, out, QStringLiteral("devicesettings"), tag);
    window.closeAllPopups();

    // The window on the screen it was opened on, scrolled to the focus.
    window.fitToScreen(QGuiApplication::primaryScreen());
    QTest::qWait(100);
    ok &= tabTo(window, QStringLiteral("lockButton"));
    QTest::qWait(100);
    ok &= save(window, out, QStringLiteral("fitted"), tag);
    return ok ? 0 : 1;
}
