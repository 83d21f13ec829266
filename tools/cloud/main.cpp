// tavorin-cloud: the cloud account server and relay for the Tavorin client.

#include "CloudAdmin.h"
#include "CloudCommandLine.h"
#include "CloudServer.h"
#include "CloudTlsFiles.h"
#include "FileDescriptors.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of a local socket pair: the signal handler writes one byte to end 1 and a notifier in
// the event loop watches end 0, since write is one of the few calls allowed inside a signal
// handler.
int signalPipe[2];

// Only the byte's arrival matters; its value is never read.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so the database is closed cleanly.
void quitOnSignals(QCoreApplication &app)
{
    // If the pair cannot be made, no handlers are installed and both signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
}

// The filter that was in place before ours, chained so its rules still apply.
QLoggingCategory::CategoryFilter defaultFilter = nullptr;

// QtHttpServer's own debug output shows whole request addresses, which carry
// password digests and new passwords: it stays off whatever the rules say.
void filterCategory(QLoggingCategory *category)
{
    if (defaultFilter)
        defaultFilter(category);
    // Runs after the previous filter so that filter cannot turn the debug output back on; the
    // 13-character prefix also matches any subcategory under qt.httpserver.
    if (qstrncmp(category->categoryName(), "qt.httpserver", 13) == 0)
        category->setEnabled(QtDebugMsg, false);
}

void keepSecretsOutOfLogs()
{
    defaultFilter = QLoggingCategory::installFilter(filterCategory);
}

int failWith(const QString &message, int code)
{
    std::fprintf(stderr, "tavorin-cloud: %s\n", qPrintable(message));
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    // Two sockets for each device link it relays, and the web clients.
    const long descriptors = reserveFileDescriptors(LinkDescriptorCount);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavorin-cloud"));

    CloudCommandLine commandLine;
    // Exit codes: 0 for help, 2 for a command-line error, 1 for any later failure.
    switch (commandLine.parse(app.arguments(), CloudCommandLine::systemConfig())) {
    case CloudCommandLine::Outcome::Help:
        std::fputs(qPrintable(commandLine.helpText()), stdout);
        return 0;
    case CloudCommandLine::Outcome::Error:
        return failWith(commandLine.errorText(), 2);
    case CloudCommandLine::Outcome::Run:
        break;
    }
    const CloudPlan &plan = commandLine.plan();
    CloudServer server;
    CloudDatabase database = plan.database;
    // Only an unnamed SQLite database gets the default file; other drivers keep the name as given.
    if (database.name.isEmpty() && database.driver == u"QSQLITE")
        database.name = CloudCommandLine::defaultDatabase();
    if (!server.openDatabase(database))
        return failWith(server.errorString(), 1);
    if (plan.seedDemo && !server.seedDemo())
        return failWith(server.errorString(), 1);
    // The first answer naming a missing account stops the program with code 1.
    for (const auto &[account, text] : plan.answers) {
        if (!server.addAnswer(account, text))
            return failWith(QStringLiteral("no account %1 to answer").arg(account), 1);
    }
    // Listing feedback prints and exits before anything listens.
    if (plan.listFeedback) {
        for (const QString &line : CloudAdmin::feedbackReport(server.store()))
            std::printf("%s\n", qPrintable(line));
        return 0;
    }
    if (plan.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("tavorin.cloud.server.debug=true"));
    keepSecretsOutOfLogs();
    // A positive descriptor count shrinks the limits to fit it; zero or less leaves the planned
    // limits.
    server.setLimits(descriptors > 0 ? plan.limits.fittedTo(descriptors) : plan.limits);
    server.setAutoEnrol(plan.autoEnrol);
    server.setFault(plan.fault);
    for (const auto &[path, fault] : plan.pathFaults)
        server.setFault(path, fault);
    server.setRelayFault(plan.relayFault);
    for (const RelayTarget &device : plan.devices)
        server.relay().addTarget(device);
    // TLS is set up only when a certificate is given; an unusable certificate or key ends the
    // program with the loader's error text.
    if (!plan.tlsCertificate.isEmpty()) {
        QString error;
        const auto tls = CloudTlsFiles::serverConfiguration(plan.tlsCertificate, plan.tlsKey, &error);
        if (!tls)
            return failWith(error, 1);
        server.setTls(*tls);
    }
    // A failed device search does not stop startup; it only drops the note from the banner.
    const bool searching = server.enableDeviceSearch(plan.searchPort);
    if (!server.listen(plan.address, plan.port) || !server.listenRelay(plan.address, plan.relayPort))
        return failWith(server.errorString(), 1);

    const char *tls = server.usesTls() ? " over TLS" : "";
    std::printf("tavorin-cloud: %s on %s, relay%s on port %u%s, database %s\n",
                server.usesTls() ? "HTTPS" : "HTTP", qPrintable(server.baseUrl()), tls, unsigned(server.relayPort()),
                searching ? " (with device search)" : "", qPrintable(database.name));
    // Flushed so the banner reaches a pipe or log file at once instead of waiting in the buffer.
    std::fflush(stdout);
    // Installed just before the loop, so signals during setup keep their default action.
    quitOnSignals(app);
    return app.exec();
}
