// Saves pictures of the main window, drawn offscreen, in English and in
// Chinese: the More page, the device settings popup and the lock screen.
//   tavorin-screenshots DIR

#include "FakeDialogs.h"
#include "frmMain.h"
#include "untIni.h"
#include "untPaths.h"
#include "untPlatform.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace {
void clickNamed(Tfrm_Main &window, const char *name)
{
    QWidget *target = window.findChild<QWidget *>(QString::fromLatin1(name));
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

bool save(Tfrm_Main &window, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    const bool ok = window.grab().save(path);
    qInfo("%s %s", ok ? "wrote" : "could not write", qPrintable(path));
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

    bool ok = true;
    const struct {
        const char *button;
        QString suffix;
    } languages[] = {{"rctngl_MainSetting_EN", QStringLiteral("_en")},
                     {"rctngl_MainSetting_CN", QStringLiteral("_cn")}};
    for (const auto &[button, suffix] : languages) {
        clickNamed(window, button);
        clickNamed(window, "img_Other");
        ok &= save(window, out, QStringLiteral("more") + suffix);
        window.ShowPopup(Tfrm_Main::PopDevInfo);
        ok &= save(window, out, QStringLiteral("devsettings") + suffix);
        window.CloseAllPopups();
        window.LockScreen(true);
        ok &= save(window, out, QStringLiteral("lock") + suffix);
        window.LockScreen(false);
        clickNamed(window, "img_Dev");
    }
    return ok ? 0 : 1;
}
