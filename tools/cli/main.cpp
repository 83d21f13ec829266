// tavorin-cli: the devices from scripts: search, status, switch, tasks.

#include "CliCommandLine.h"
#include "CliRun.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace {

// Reports a command-line mistake on stderr. When --json was asked for, it also prints a compact
// object with the message and the exit code on stdout, so a script that reads stdout still gets
// something to parse. Returns ExitUsage for main to pass on.
int usageError(const QString &message, bool json)
{
    std::fprintf(stderr, "tavorin-cli: %s\n", qPrintable(message));
    if (json) {
        const QJsonObject error{{QStringLiteral("error"), message}, {QStringLiteral("exit"), int(ExitUsage)}};
        std::printf("%s\n", QJsonDocument(error).toJson(QJsonDocument::Compact).constData());
    }
    return ExitUsage;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavorin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVORIN_VERSION));

    CliCommandLine commandLine;
    switch (commandLine.parse(app.arguments())) {
    case CliCommandLine::Outcome::Help:
        std::fputs(qPrintable(CliCommandLine::helpText()), stdout);
        return ExitDone;
    case CliCommandLine::Outcome::Version:
        std::printf("tavorin-cli %s\n", TAVORIN_VERSION);
        return ExitDone;
    case CliCommandLine::Outcome::Error:
        // Parsing failed, so --json is looked for among the raw arguments.
        return usageError(commandLine.errorText(), app.arguments().contains(QStringLiteral("--json")));
    case CliCommandLine::Outcome::Run:
        break;
    }
    CliRun run(commandLine.request());
    // Queued with a zero timeout so start runs only once app.exec() has the event loop going; main
    // returns the code that loop ends with.
    QTimer::singleShot(0, &run, &CliRun::start);
    return app.exec();
}
