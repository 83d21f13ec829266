/*
 * Turns tavorin-devsim's command line into a SimPlan. The constructor registers each option of the
 * Options table; parse resets the plan, reads a device template from the per-device options, then
 * the addresses and ports, and builds one numbered device per address or port. Each reader returns
 * false after fail has stored its message, so parse stops at the first bad option and reports
 * Error.
 */
#include "SimCommandLine.h"

#include "MacAddress.h"
#include "Ports.h"
#include "SimAddress.h"
#include "SimDevice.h"
#include "SimFraming.h"

#include <QRegularExpression>

namespace {

// Host numbers in the sandbox's 10.77.0.0/22; 1 is the client.
constexpr int SandboxFirstHost = 2;
// Host 1023 is the broadcast address of the /22, so --count allows 1022 - 2 + 1 = 1021 devices.
constexpr int SandboxLastHost = 1022;
// --ports may span 1000 ports: 8000-8999 passes, 8000-9000 does not.
constexpr int MaxPortRange = 1000;
// A device someone tries by hand should look alive; the library default stays still for tests.
constexpr int ProgramChangeIntervalMs = 10000;

struct OptionText {
    const char *name;
    const char *valueName; // null for a flag
    const char *help;
};

// Options are added in this order, which is also the order of the --help listing.
constexpr OptionText Options[] = {
    {"addr", "A[,A...]", "One device per address (default 127.0.0.1)."},
    {"ports", "P-Q", "With one --addr: one device per TCP port in the range."},
    {"tcp-port", "N", "TCP port of each device (default 8899; 0: the system chooses)."},
    {"search-port", "N", "UDP search port (default 1901; 0: the system chooses)."},
    {"router-port", "N", "UDP router-join port (default 1902; 0: the system chooses)."},
    {"count", "N", "N devices (at most 1021) on 10.77.0.2 and up, for the LAN sandbox."},
    {"type", "N", "Device type byte (default 1)."},
    {"ctrl-byte", "N", "Capability byte (default 0x06: IO split and router join)."},
    {"name", "TEXT", "Device name; further devices get \" 2\", \" 3\"... (default \"Tavorin Sim\")."},
    {"mac", "AA-BB-CC-DD-EE-FF", "MAC of the first device; the others count up."},
    {"password", "TEXT", "Device password (default \"velto\")."},
    {"passwords", "A,B,...", "One password per device, in order; devices past the list keep --password."},
    {"outputs", "N", "Number of outputs (default 4)."},
    {"inputs", "N", "Number of inputs (default 4)."},
    {"pwm", "N", "Number of PWM channels (default 2)."},
    {"registers", "N", "Number of registers (default 4)."},
    {"infrared", "N", "Number of infrared slots at start (default 2)."},
    {"task-capacity", "N", "Timed tasks the device holds (default 16)."},
    {"change-interval", "MS", "Flip an input and move the registers every MS ms; 0 never (default 10000)."},
    {"study-delay", "MS", "Infrared study succeeds after MS ms (default 2000)."},
    {"close-after", "MS", "Fault: close each connection MS ms after accepting it."},
    {"refuse-password", nullptr, "Fault: answer every password with NO."},
    {"hold-after-no", nullptr, "Fault: keep the connection open after answering NO."},
    {"split", nullptr, "Fault: send every reply in two TCP segments."},
    {"junk", "N", "Fault: put N junk bytes before every reply."},
    {"silent", nullptr, "Fault: accept the password, then answer nothing."},
    {"drop-every", "K", "Fault: drop every K-th reply."},
    {"verbose", nullptr, "Log every frame received and sent, in hex."},
};

QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

SimCommandLine::SimCommandLine()
{
    m_parser.setApplicationDescription(
        QStringLiteral("Simulated Tavorin IO controllers: UDP search, TCP protocol, router join."));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    for (const OptionText &text : Options) {
        QCommandLineOption option(latin(text.name), latin(text.help));
        if (text.valueName)
            option.setValueName(latin(text.valueName));
        m_parser.addOption(option);
    }
}

SimCommandLine::Outcome SimCommandLine::parse(const QStringList &arguments)
{
    // Reset so a second parse keeps nothing from the first.
    m_plan = SimPlan();
    if (!m_parser.parse(arguments)) {
        fail(m_parser.errorText());
        return Outcome::Error;
    }
    // Help and version are checked before any value, so --help with a bad value still shows help.
    if (m_parser.isSet(QStringLiteral("help")))
        return Outcome::Help;
    if (m_parser.isSet(QStringLiteral("version")))
        return Outcome::Version;
    if (!m_parser.positionalArguments().isEmpty()) {
        fail(QStringLiteral("unexpected argument: %1").arg(m_parser.positionalArguments().first()));
        return Outcome::Error;
    }

    SimDeviceConfig base;
    // Set before reading, so --change-interval overrides it and its absence gives 10000 ms rather
    // than the library default.
    base.changeIntervalMs = ProgramChangeIntervalMs;
    QList<QHostAddress> addresses;
    QList<quint16> ports;
    // Stops at the first failing reader; m_error then holds its message.
    if (!readDeviceTemplate(base) || !readEndpoints(addresses, ports)
        || !readPort(QStringLiteral("search-port"), m_plan.searchPort)
        || !readPort(QStringLiteral("router-port"), m_plan.routerPort))
        return Outcome::Error;

    const int count = int(std::max(addresses.size(), ports.size()));
    // Empty entries are skipped, so "a,,b" gives a and b to the first two devices.
    const QStringList passwords =
        m_parser.value(QStringLiteral("passwords")).split(u',', Qt::SkipEmptyParts);
    for (int i = 0; i < count; ++i) {
        SimDeviceConfig device = nthDevice(base, i);
        device.password = passwords.value(i, device.password);
        // readEndpoints returns false on an empty address list, so first() has an entry here.
        device.address = addresses.value(i, addresses.first());
        device.tcpPort = ports.value(i, ports.first());
        m_plan.devices.append(device);
    }
    m_plan.verbose = m_parser.isSet(QStringLiteral("verbose"));
    return Outcome::Run;
}

bool SimCommandLine::readDeviceTemplate(SimDeviceConfig &base)
{
    // Read into int and narrowed only after the range check, so 256 is rejected instead of
    // wrapping to 0.
    int type = base.type, ctrlByte = base.ctrlByte;
    if (!readNumber(QStringLiteral("type"), 0, 255, type)
        || !readNumber(QStringLiteral("ctrl-byte"), 0, 255, ctrlByte)
        || !readNumber(QStringLiteral("outputs"), 0, SimDevice::MaxChannels, base.outputs)
        || !readNumber(QStringLiteral("inputs"), 0, SimDevice::MaxChannels, base.inputs)
        || !readNumber(QStringLiteral("pwm"), 0, SimDevice::MaxChannels, base.pwm)
        || !readNumber(QStringLiteral("registers"), 0, SimDevice::MaxChannels, base.registers)
        || !readNumber(QStringLiteral("infrared"), 0, base.infraredCapacity, base.infrared)
        || !readNumber(QStringLiteral("task-capacity"), 0, SimDevice::MaxTaskId, base.taskCapacity)
        || !readNumber(QStringLiteral("study-delay"), 0, 3600000, base.studyDelayMs)
        || !readNumber(QStringLiteral("close-after"), 0, 3600000, base.closeAfterMs)
        || !readNumber(QStringLiteral("junk"), 0, SimFraming::MaxJunk, base.junkPrefix)
        || !readNumber(QStringLiteral("drop-every"), 1, 1000000, base.dropEvery)
        || !readNumber(QStringLiteral("change-interval"), 0, 3600000, base.changeIntervalMs))
        return false;
    base.type = quint8(type);
    base.ctrlByte = quint8(ctrlByte);
    base.refusePassword = m_parser.isSet(QStringLiteral("refuse-password"));
    base.holdAfterRefusal = m_parser.isSet(QStringLiteral("hold-after-no"));
    base.splitReplies = m_parser.isSet(QStringLiteral("split"));
    base.silent = m_parser.isSet(QStringLiteral("silent"));
    if (m_parser.isSet(QStringLiteral("name")))
        base.name = m_parser.value(QStringLiteral("name"));
    if (m_parser.isSet(QStringLiteral("password")))
        base.password = m_parser.value(QStringLiteral("password"));
    if (m_parser.isSet(QStringLiteral("mac"))) {
        static const QRegularExpression macText(QStringLiteral("^[0-9A-Fa-f]{2}(-[0-9A-Fa-f]{2}){5}$"));
        // Colons become dashes first, so 02:54:56:00:00:01 passes the dash pattern too.
        const QString mac = m_parser.value(QStringLiteral("mac")).replace(u':', u'-');
        if (!macText.match(mac).hasMatch())
            return fail(QStringLiteral("--mac wants six hexadecimal bytes such as 02-54-56-00-00-01"));
        base.mac = MacAddress::parse(mac);
    }
    return true;
}

bool SimCommandLine::readEndpoints(QList<QHostAddress> &addresses, QList<quint16> &ports)
{
    const bool listed = m_parser.isSet(QStringLiteral("addr"));
    if (listed && m_parser.isSet(QStringLiteral("count")))
        return fail(QStringLiteral("--addr and --count exclude each other"));

    if (m_parser.isSet(QStringLiteral("count"))) {
        int count = 0;
        // From 1 to 1021 devices.
        if (!readNumber(QStringLiteral("count"), 1, SandboxLastHost - SandboxFirstHost + 1, count))
            return false;
        for (int host = SandboxFirstHost; host < SandboxFirstHost + count; ++host)
            addresses.append(QHostAddress(QStringLiteral("10.77.%1.%2").arg(host / 256).arg(host % 256)));
    } else {
        // Without --addr or --count there is one device on 127.0.0.1.
        const QString list = listed ? m_parser.value(QStringLiteral("addr")) : QStringLiteral("127.0.0.1");
        for (const QString &text : list.split(u',', Qt::SkipEmptyParts)) {
            const QHostAddress address(text.trimmed());
            // Only IPv4 is taken here, although isSimulatorAddress also accepts IPv6 loopback.
            if (address.protocol() != QAbstractSocket::IPv4Protocol || !isSimulatorAddress(address))
                return fail(QStringLiteral("--addr %1: only loopback and 10.77.0.0/22 are served").arg(text));
            addresses.append(address);
        }
        // Reached with input such as --addr "," that holds no entry.
        if (addresses.isEmpty())
            return fail(QStringLiteral("--addr names no address"));
    }

    // Without --ports all devices share one port, Ports::deviceTcp unless --tcp-port changes it;
    // with --ports, --tcp-port is not read.
    if (!m_parser.isSet(QStringLiteral("ports"))) {
        ports.append(Ports::deviceTcp);
        return readPort(QStringLiteral("tcp-port"), ports.first());
    }
    if (addresses.size() != 1)
        return fail(QStringLiteral("--ports needs exactly one address"));
    static const QRegularExpression range(QStringLiteral("^(\\d+)-(\\d+)$"));
    const QRegularExpressionMatch match = range.match(m_parser.value(QStringLiteral("ports")));
    // Read before the match test: on no match the captures are empty and read as 0, and a number
    // too large for uint also reads as 0, so both fail the tests below.
    const uint first = match.captured(1).toUInt(), last = match.captured(2).toUInt();
    // last - first counts the span less one: 1-1000 gives 999 and passes, 1-1001 gives 1000 and
    // fails.
    if (!match.hasMatch() || first == 0 || first > last || last > 65535 || last - first >= MaxPortRange)
        return fail(QStringLiteral("--ports wants P-Q with 1 <= P <= Q <= 65535, at most %1 ports")
                        .arg(MaxPortRange));
    // port is a uint, so it can step past 65535 without wrapping and the loop ends.
    for (uint port = first; port <= last; ++port)
        ports.append(quint16(port));
    return true;
}

bool SimCommandLine::readNumber(const QString &option, int min, int max, int &value)
{
    // An unset option leaves value untouched, keeping its default.
    if (!m_parser.isSet(option))
        return true;
    bool ok = false;
    // Base 0 also reads a leading 0 as octal: "010" is 8.
    const int read = m_parser.value(option).toInt(&ok, 0); // 0x06 reads as hexadecimal
    if (!ok || read < min || read > max)
        return fail(QStringLiteral("--%1 wants a number from %2 to %3").arg(option).arg(min).arg(max));
    value = read;
    return true;
}

bool SimCommandLine::readPort(const QString &option, quint16 &port)
{
    // Starts from the current port so an unset option keeps it.
    int value = port;
    if (!readNumber(option, 0, 65535, value))
        return false;
    port = quint16(value);
    return true;
}

// Always false, so callers can write return fail(...).
bool SimCommandLine::fail(const QString &message)
{
    m_error = message;
    return false;
}
