// tavorin-devsim: simulated IO controllers to try and test the client against.

#include "FileDescriptors.h"
#include "SimCommandLine.h"
#include "SimServer.h"
#include "UnixSignalQuit.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char *argv[])
{
    // A listener and a link for each of up to a thousand devices.
    reserveFileDescriptors(LinkDescriptorCount);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavorin-devsim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVORIN_VERSION));

    SimCommandLine commandLine;
    // Help and version print and exit 0, a bad command line exits 2, and the setup failures below
    // exit 1.
    switch (commandLine.parse(app.arguments())) {
    case SimCommandLine::Outcome::Help:
        std::fputs(qPrintable(commandLine.helpText()), stdout);
        return 0;
    case SimCommandLine::Outcome::Version:
        std::printf("tavorin-devsim %s\n", TAVORIN_VERSION);
        return 0;
    case SimCommandLine::Outcome::Error:
        std::fprintf(stderr, "tavorin-devsim: %s\n", qPrintable(commandLine.errorText()));
        return 2;
    case SimCommandLine::Outcome::Run:
        break;
    }
    const SimPlan &plan = commandLine.plan();
    // Verbose turns on debug messages of the tavorin.devsim logging category.
    if (plan.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("tavorin.devsim.debug=true"));

    SimServer server;
    // The first device that cannot be added stops the program before any UDP socket is bound.
    for (const SimDeviceConfig &device : plan.devices) {
        if (!server.addDevice(device)) {
            std::fprintf(stderr, "tavorin-devsim: %s\n", qPrintable(server.errorString()));
            return 1;
        }
    }
    // Only after every device is in place are the search and router ports bound, so no broadcast
    // is answered by a partial set.
    if (!server.listenUdp(plan.searchPort, plan.routerPort)) {
        std::fprintf(stderr, "tavorin-devsim: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    for (const QString &line : server.describe())
        std::printf("tavorin-devsim: %s\n", qPrintable(line));
    // Flushed so that a reader on a pipe sees the description before the event loop starts.
    std::fflush(stdout);

    // Must outlive exec: SIGTERM or SIGINT then make exec return, and its result becomes the exit
    // code.
    UnixSignalQuit quitOnSignal;
    return app.exec();
}
