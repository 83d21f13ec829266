// tavorin-gateway: the devices on MQTT (with Home Assistant discovery) and
// Modbus TCP, one kept session per device.

#include "EpollEventDispatcher.h"
#include "FileDescriptors.h"
#include "Gateway.h"
#include "GatewayConfig.h"
#include "UnixSignalQuit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

namespace {

// Only help text: it is handed to the parser for --help and never parsed, so a change to the
// configuration keys, topics or exit codes does not show up here by itself.
const char *const Description =
    "Keeps a session to each configured IO controller and shows its outputs, inputs,\n"
    "PWM channels and registers on MQTT (with Home Assistant discovery) and on\n"
    "Modbus TCP. Runs until SIGTERM or SIGINT.\n"
    "\n"
    "The configuration is an INI file:\n"
    "  [mqtt]     host, port, username, password, cafile, capath, certfile, keyfile,\n"
    "             tls_insecure, client_id, base_topic (tavorin), discovery,\n"
    "             discovery_prefix (homeassistant), keepalive, enabled\n"
    "  [modbus]   listen=HOST:PORT (none: no Modbus), timeout_ms\n"
    "  [gateway]  interval_ms (1000), request_timeout_ms, reconnect_max_ms,\n"
    "             search=off|all, password (for searched devices), broadcast,\n"
    "             search_port, search_interval_ms, settings (a program.ini)\n"
    "  [any other name]  one device: address (a MAC, a stored name or\n"
    "             HOST[:PORT]), password, unit (Modbus unit id), name, mac\n"
    "MQTT: <base>/<id>/output/<n> ON|OFF (set: ON, OFF, TOGGLE; output/all/set),\n"
    "input/<n>, pwm/<n>/duty and pwm/<n>/frequency (each with /set), register/<n>,\n"
    "availability; <base>/bridge/availability with a last will.\n"
    "Modbus: coils = outputs, discrete inputs = inputs, holding registers 2k and\n"
    "2k+1 = duty and frequency of PWM k+1, input registers = registers x 10.\n"
    "\n"
    "Logging categories (QT_LOGGING_RULES): tavorin.gateway, tavorin.gateway.device,\n"
    "tavorin.gateway.mqtt, tavorin.gateway.modbus, tavorin.gateway.eventloop, tavorin.tcp.\n"
    "Exit codes: 0 stopped by a signal, 1 the configuration cannot be used,\n"
    "2 bad command line.";

} // namespace

// Steps run in a fixed order: descriptors are reserved, the dispatcher is installed, the command
// line and then the configuration are checked, the gateway starts, and the loop runs until a
// signal. Returns 2 for a bad command line, 0 for help or version, 1 when the configuration cannot
// be read or the gateway fails to start, and otherwise the event loop's code.
int main(int argc, char *argv[])
{
    // A link for each of up to a thousand devices.
    reserveFileDescriptors(LinkDescriptorCount);
    // Before the application, which would make Qt's own.
    auto *dispatcher = new EpollEventDispatcher;
    // Device links' answers to reads are taken together, at most every 2 ms:
    // a round of reads then costs a few dozen wake-ups instead of several
    // hundred. Answers to commands, the broker, Modbus clients and timers are
    // served at once.
    dispatcher->setBatchWindow(std::chrono::milliseconds(2));
    QCoreApplication::setEventDispatcher(dispatcher);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavorin-gateway"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVORIN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description));
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("The configuration file (default %1).").arg(GatewayConfig::defaultPath()),
                                          QStringLiteral("FILE"), GatewayConfig::defaultPath());
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Log every step, the device frames included."));
    parser.addOption(configOption);
    parser.addOption(verboseOption);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    // parse() rather than process(), so help and version do not end the program inside the parser
    // and each exit code is chosen here. A stray positional argument leaves errorText empty, so a
    // fixed message is printed in its place.
    if (!parser.parse(app.arguments()) || !parser.positionalArguments().isEmpty()) {
        const QString error = parser.errorText().isEmpty() ? QStringLiteral("no arguments are taken") : parser.errorText();
        std::fprintf(stderr, "tavorin-gateway: %s\n", qPrintable(error));
        return 2;
    }
    // Checked only after a successful parse, so a bad option given together with --help still ends
    // with 2.
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("tavorin-gateway %s\n", TAVORIN_VERSION);
        return 0;
    }
    // Switches on debug output for every category whose name begins with "tavorin.", which covers
    // all the categories listed in the description.
    if (parser.isSet(verboseOption))
        QLoggingCategory::setFilterRules(QStringLiteral("tavorin.*.debug=true"));

    QString error;
    // Without --config the option's default, GatewayConfig::defaultPath(), is read. On failure the
    // reader leaves an empty optional and the text is in error.
    const std::optional<GatewayConfig> config = GatewayConfig::read(parser.value(configOption), &error);
    if (!config) {
        std::fprintf(stderr, "tavorin-gateway: %s\n", qPrintable(error));
        return 1;
    }
    // A start failure also exits with 1. The signal watcher is not yet created at that point, and
    // the loop has never run.
    Gateway gateway(*config);
    if (!gateway.start(&error)) {
        std::fprintf(stderr, "tavorin-gateway: %s\n", qPrintable(error));
        return 1;
    }
    // Created only after the gateway has started, so a signal can only end a running loop. Per the
    // description, SIGTERM or SIGINT makes exec return 0.
    UnixSignalQuit quitOnSignal;
    const int code = app.exec();
    // Runs after the loop has returned but while the gateway and the application still exist. Its
    // result does not change the exit code.
    gateway.stop();
    return code;
}
