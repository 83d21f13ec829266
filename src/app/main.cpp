// Program entry: one running copy, then the main window and the event loop.

#include "frmMain.h"
#include "untCommandLine.h"
#include "untIni.h"
#include "untSingleInstance.h"

#include "Dialogs.h"
#include "untPlatform.h"

#include <QApplication>
#include <QIcon>

namespace {
constexpr int ExitAlreadyRunning = 2;
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Tavorin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVORIN_VERSION));
    TCommandLine commandLine;
    if (TCommandLine::AsksForText(argc, argv)) {
        QCoreApplication textOnly(argc, argv);
        commandLine.ShowText();
    }

    QApplication app(argc, argv);
    commandLine.parser().process(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tavorin.svg")));
    InstallFontSubstitutions();

    TSingleInstance instance;
    if (!instance.tryAcquire()) {
        const QString text = QStringLiteral("The program is already running!");
        qInfo("%s", qPrintable(text));
        dialogs().Message(text);
        return ExitAlreadyRunning;
    }

    TIniFile ini;
    ini.setCloudForced(commandLine.parser().isSet(QStringLiteral("cloud")));
    Tfrm_Main window(ini);
    window.show();
    return app.exec();
}
