// Program entry: one running copy, then the main window and the event loop.

#include "CommandLine.h"
#include "FileDescriptors.h"
#include "MainWindow.h"
#include "QuitRequests.h"
#include "SettingsFile.h"
#include "SingleInstance.h"

#include "Dialogs.h"
#include "Platform.h"

#include <QApplication>
#include <QIcon>

namespace {
constexpr int ExitAlreadyRunning = 2;
} // namespace

int main(int argc, char *argv[])
{
    // Before QApplication starts any thread.
    reserveFileDescriptors(LinkDescriptorCount);
    QCoreApplication::setApplicationName(QStringLiteral("Tavorin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVORIN_VERSION));
    CommandLine commandLine;
    if (CommandLine::asksForText(argc, argv)) {
        QCoreApplication textOnly(argc, argv);
        commandLine.printTextAndExit();
    }

    QApplication app(argc, argv);
    commandLine.parser().process(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tavorin.svg")));
    Platform::installFontSubstitutions();

    // A signal or the session's end from here on is a normal quit.
    const QuitRequests quitRequests;
    SingleInstance instance;
    if (!instance.tryAcquire()) {
        const QString text = QStringLiteral("The program is already running!");
        qInfo("%s", qPrintable(text));
        // The running copy brings its window forward; only when it does not
        // answer does this copy say so itself.
        QObject::connect(&instance, &SingleInstance::showAnswered, &app, [&text](bool shown) {
            if (!shown)
                dialogs().message(text);
            QCoreApplication::exit(ExitAlreadyRunning);
        });
        instance.askToShow();
        return app.exec();
    }

    SettingsFile ini;
    ini.setCloudPagesForced(commandLine.parser().isSet(QStringLiteral("cloud")));
    // The window shows its start-up cover at once and builds the rest behind it.
    MainWindow window(ini, QStringLiteral("255.255.255.255"), nullptr, MainWindow::Start::AfterFirstFrame);
    instance.setWindow(&window);
    // Asked to quit while starting: end before the window is built; nothing
    // was read, so nothing needs saving.
    if (quitRequests.requested())
        return 0;
    window.fitToScreen();
    window.show();
    return app.exec();
}
