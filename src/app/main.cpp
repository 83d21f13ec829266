// Program entry: one running copy, then the main window and the event loop.

#include "frmMain.h"
#include "untCommandLine.h"
#include "untDescriptorRoom.h"
#include "untIni.h"
#include "untQuitRequests.h"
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
    // Before QApplication starts any thread.
    ReserveDescriptors(LinkDescriptors);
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

    // A signal or the session's end from here on is a normal quit.
    const TQuitRequests quitRequests;
    TSingleInstance instance;
    if (!instance.tryAcquire()) {
        const QString text = QStringLiteral("The program is already running!");
        qInfo("%s", qPrintable(text));
        // The running copy brings its window forward; only when it does not
        // answer does this copy say so itself.
        QObject::connect(&instance, &TSingleInstance::ShowAnswered, &app, [&text](bool shown) {
            if (!shown)
                dialogs().Message(text);
            QCoreApplication::exit(ExitAlreadyRunning);
        });
        instance.askToShow();
        return app.exec();
    }

    TIniFile ini;
    ini.setCloudForced(commandLine.parser().isSet(QStringLiteral("cloud")));
    // The window shows its start-up cover at once and builds the rest behind it.
    Tfrm_Main window(ini, QStringLiteral("255.255.255.255"), nullptr, Tfrm_Main::Start::AfterFirstFrame);
    instance.setWindow(&window);
    // Asked to quit while starting: end before the window is built; nothing
    // was read, so nothing needs saving.
    if (quitRequests.requested())
        return 0;
    window.show();
    return app.exec();
}
