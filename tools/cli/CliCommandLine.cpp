/*
 * Turns the program's arguments into one CliRequest, or into an error message. parse lets
 * QCommandLineParser read the options, answers help and version first, checks and stores each
 * option value, then hands the positional words after the command to readArguments. readArguments
 * matches the command against the Commands table, checks how many arguments it got, and reads each
 * one through readChannel, readAction, readNumber or TaskInput::readStartTime. Every failure goes
 * through fail or error, which keep the message for errorText. The request is filled in place, so
 * after an error it may still hold the values read before the failure.
 */
#include "CliCommandLine.h"

#include "TaskInput.h"

#include <QCommandLineParser>
#include <QHostAddress>

namespace {

// The shape of one command: its name, the range of positional arguments it takes after the command
// word (DEVICE included), and the usage line printed when the count is wrong.
struct CommandShape {
    const char *name;
    int minArgs;
    int maxArgs;
    const char *usage;
};

// The only commands readArguments accepts; every row has equal minimum and maximum counts, for
// example out takes DEVICE, N and an action, three in all.
constexpr CommandShape Commands[] = {
    {"search", 0, 0, "search [--timeout MS] [--broadcast ADDR]"},
    {"devices", 0, 0, "devices"},
    {"status", 1, 1, "status DEVICE"},
    {"out", 3, 3, "out DEVICE N|all on|off|toggle"},
    {"pwm", 3, 3, "pwm DEVICE N DUTY [--freq HZ]"},
    {"tasks", 2, 2, "tasks DEVICE N"},
    {"task-add", 4, 4, "task-add DEVICE N \"YYYY-MM-DD HH:MM\" on|off|toggle [--days su,mo,...|--once|--everyday]"},
    {"task-del", 3, 3, "task-del DEVICE N ID"},
};

// Sunday first, as the device counts the days.
constexpr const char *DayNames[7] = {"su", "mo", "tu", "we", "th", "fr", "sa"};

// Linear, case-sensitive search for the command by name; an unknown name gives nullptr, which
// readArguments reports.
const CommandShape *shapeOf(const QString &command)
{
    for (const CommandShape &shape : Commands) {
        if (command == QLatin1String(shape.name))
            return &shape;
    }
    return nullptr;
}

// The options shared by every parse call; those given a value name take a value, while json, once,
// everyday, help and version are plain flags.
const QCommandLineOption JsonOption(QStringLiteral("json"));
const QCommandLineOption PasswordOption(QStringLiteral("password"), {}, QStringLiteral("TEXT"));
const QCommandLineOption TimeoutOption(QStringLiteral("timeout"), {}, QStringLiteral("MS"));
const QCommandLineOption BroadcastOption(QStringLiteral("broadcast"), {}, QStringLiteral("ADDR"));
const QCommandLineOption FreqOption(QStringLiteral("freq"), {}, QStringLiteral("HZ"));
const QCommandLineOption DaysOption(QStringLiteral("days"), {}, QStringLiteral("DAYS"));
const QCommandLineOption OnceOption(QStringLiteral("once"));
const QCommandLineOption EverydayOption(QStringLiteral("everyday"));
const QCommandLineOption SettingsOption(QStringLiteral("settings"), {}, QStringLiteral("FILE"));
const QCommandLineOption HelpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
const QCommandLineOption VersionOption(QStringList{QStringLiteral("v"), QStringLiteral("version")});

// Ten minutes is the longest timeout; the PWM frequency range fits in a quint16.
constexpr int MaxTimeoutMs = 600000;
constexpr int PWMMinHz = 715;
constexpr int PWMMaxHz = 65535;

} // namespace

// The order of the checks decides which error is reported: parser errors first, then help and
// version, then the option values, then the week options, and last the command and its arguments.
CliCommandLine::Outcome CliCommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOptions({JsonOption, PasswordOption, TimeoutOption, BroadcastOption, FreqOption,
                       DaysOption, OnceOption, EverydayOption, SettingsOption, HelpOption,
                       VersionOption});
    // parse() rather than process(), so an unknown option or a missing value comes back as
    // errorText instead of ending the program.
    if (!parser.parse(arguments))
        return error(parser.errorText());
    // Help and version win over everything except parser errors, so --help with no command still
    // prints the help.
    if (parser.isSet(HelpOption))
        return Outcome::Help;
    if (parser.isSet(VersionOption))
        return Outcome::Version;

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return error(QStringLiteral("no command given; see tavorin-cli --help"));
    // The parser drops the program name, so the first positional word is the command and the rest
    // are its arguments.
    m_request.command = positional.takeFirst();
    m_request.json = parser.isSet(JsonOption);
    // The password stays unset unless the option is given, so an empty --password still counts as
    // given.
    if (parser.isSet(PasswordOption))
        m_request.password = parser.value(PasswordOption);
    m_request.settingsFile = parser.value(SettingsOption);

    if (parser.isSet(TimeoutOption)) {
        bool ok = false;
        // Anything that is not an integer from 1 to 600000 is refused, such as "0" or "5s";
        // without the option timeoutMs stays 0, the command's default.
        m_request.timeoutMs = parser.value(TimeoutOption).toInt(&ok);
        if (!ok || m_request.timeoutMs < 1 || m_request.timeoutMs > MaxTimeoutMs)
            return error(QStringLiteral("--timeout takes milliseconds from 1 to %1").arg(MaxTimeoutMs));
    }
    if (parser.isSet(BroadcastOption)) {
        // QHostAddress decides what counts as IPv4; IPv6 and text that is not an address are both
        // refused, and an accepted address is stored as QHostAddress prints it.
        const QHostAddress address(parser.value(BroadcastOption));
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            return error(QStringLiteral("--broadcast takes an IPv4 address"));
        m_request.broadcast = address.toString();
    }
    if (parser.isSet(FreqOption)) {
        bool ok = false;
        const int hz = parser.value(FreqOption).toInt(&ok);
        // For example "700" is below 715 and refused; a valid value is stored in the optional, so
        // readArguments can tell that --freq was given.
        if (!ok || hz < PWMMinHz || hz > PWMMaxHz)
            return error(QStringLiteral("PWM values between 715 and 65535!"));
        m_request.freqHz = quint16(hz);
    }
    // At most one of the three week options may be given; --once sets no day, so the week stays
    // empty, which means once, but m_weekGiven is still set.
    const int weekOptions = int(parser.isSet(DaysOption)) + int(parser.isSet(OnceOption))
                            + int(parser.isSet(EverydayOption));
    if (weekOptions > 1)
        return error(QStringLiteral("give one of --days, --once and --everyday"));
    m_weekGiven = weekOptions == 1;
    if (parser.isSet(EverydayOption))
        m_request.week.fill(true);
    // readWeek has already stored its own message, so Error is returned directly rather than
    // through error().
    if (parser.isSet(DaysOption) && !readWeek(QStringLiteral("--days"), parser.value(DaysOption)))
        return Outcome::Error;
    return readArguments(positional) ? Outcome::Run : Outcome::Error;
}

// Each comma-separated item is trimmed and lowercased, then its position in DayNames sets that
// day. For example "Mo, fr" sets days 1 and 5; a repeated day is harmless, and an empty item, as
// after a trailing comma, matches no name and fails.
bool CliCommandLine::readWeek(const QString &option, const QString &value)
{
    for (const QString &item : value.split(QLatin1Char(','))) {
        const QString day = item.trimmed().toLower();
        const auto *found = std::find_if(std::begin(DayNames), std::end(DayNames),
                                         [&day](const char *name) { return day == QLatin1String(name); });
        if (found == std::end(DayNames))
            return fail(QStringLiteral("%1 takes days among su,mo,tu,we,th,fr,sa; \"%2\" is not one").arg(option, item));
        m_request.week.at(std::size_t(found - std::begin(DayNames))) = true;
    }
    return true;
}

// Checks in turn: a known command, the argument count, options that belong to another command,
// then the arguments themselves by position.
bool CliCommandLine::readArguments(const QStringList &arguments)
{
    const CommandShape *shape = shapeOf(m_request.command);
    if (!shape)
        return fail(QStringLiteral("unknown command \"%1\"; see tavorin-cli --help").arg(m_request.command));
    const int count = int(arguments.size());
    if (count < shape->minArgs || count > shape->maxArgs)
        return fail(QStringLiteral("usage: tavorin-cli %1").arg(QLatin1String(shape->usage)));
    // An optional converts to true when it holds a value, so any valid --freq given with a command
    // other than pwm is refused.
    if (m_request.freqHz && m_request.command != QLatin1String("pwm"))
        return fail(QStringLiteral("--freq belongs to the pwm command"));
    if (m_weekGiven && m_request.command != QLatin1String("task-add"))
        return fail(QStringLiteral("--days, --once and --everyday belong to the task-add command"));
    // search and devices stop here with no arguments; status stops after DEVICE.
    if (count == 0)
        return true;
    m_request.device = arguments.at(0);
    if (count == 1)
        return true;
    const QString &command = m_request.command;
    // Every remaining command takes N as its second argument, and only out accepts "all".
    if (!readChannel(arguments.at(1), command == QLatin1String("out")))
        return false;
    int value = 0;
    if (command == QLatin1String("out")) {
        if (!readAction(arguments.at(2)))
            return false;
        // Channel 0 can only come from "all", and switching all outputs allows on or off but not
        // toggle.
        if (m_request.channel == 0 && m_request.action == CliAction::Toggle)
            return fail(QStringLiteral("all outputs switch on or off, not toggle"));
    } else if (command == QLatin1String("pwm")) {
        if (!readNumber(arguments.at(2), "DUTY", 0, 100, value))
            return false;
        m_request.duty = quint8(value);
    } else if (command == QLatin1String("task-del")) {
        if (!readNumber(arguments.at(2), "ID", 0, 254, value))
            return false;
        m_request.taskId = quint8(value);
    } else if (command == QLatin1String("task-add")) {
        const std::optional<QDateTime> start = TaskInput::readStartTime(arguments.at(2));
        if (!start)
            return fail(QStringLiteral("\"%1\" is not a start time: give YYYY-MM-DD HH:MM, years 1970 to 2105")
                            .arg(arguments.at(2)));
        m_request.start = *start;
        return readAction(arguments.at(3));
    }
    return true;
}

// "all" is recognised only when allowAll is set and becomes channel 0; otherwise N must be 1 to
// 255, so typing "0" fails rather than meaning all.
bool CliCommandLine::readChannel(const QString &text, bool allowAll)
{
    if (allowAll && text == QLatin1String("all")) {
        m_request.channel = 0;
        return true;
    }
    int value = 0;
    if (!readNumber(text, "N", 1, 255, value))
        return false;
    m_request.channel = quint8(value);
    return true;
}

// The action words match exactly and are case-sensitive, so "On" is refused.
bool CliCommandLine::readAction(const QString &text)
{
    static const std::pair<const char *, CliAction> actions[] = {
        {"on", CliAction::On}, {"off", CliAction::Off}, {"toggle", CliAction::Toggle}};
    for (const auto &[name, action] : actions) {
        if (text == QLatin1String(name)) {
            m_request.action = action;
            return true;
        }
    }
    return fail(QStringLiteral("\"%1\" is not on, off or toggle").arg(text));
}

// value is written even when it is out of range, so callers use it only when this returns true;
// for example "300" for N gives "N must be a number from 1 to 255, not "300"".
bool CliCommandLine::readNumber(const QString &text, const char *what, int min, int max, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    if (ok && value >= min && value <= max)
        return true;
    return fail(QStringLiteral("%1 must be a number from %2 to %3, not \"%4\"")
                    .arg(QLatin1String(what)).arg(min).arg(max).arg(text));
}

// Returns false so callers can write `return fail(...)`; a later failure overwrites the message.
bool CliCommandLine::fail(const QString &message)
{
    m_error = message;
    return false;
}

// The same as fail, for parse, which returns an Outcome.
CliCommandLine::Outcome CliCommandLine::error(const QString &message)
{
    fail(message);
    return Outcome::Error;
}

// The help text is fixed and is not built from the Commands table, so a command or option added
// there must also be added here.
QString CliCommandLine::helpText()
{
    return QStringLiteral(R"(Usage: tavorin-cli COMMAND [ARGUMENTS] [OPTIONS]
Reads and switches Tavorin IO controllers from scripts.

Commands:
  search                      devices that answer the UDP search
  devices                     the devices stored in program.ini
  status DEVICE               IO counts, names, outputs, inputs, PWM, registers
  out DEVICE N on|off|toggle  one output; `out DEVICE all on|off` for all
  pwm DEVICE N DUTY           PWM channel N to DUTY percent (0 to 100)
  tasks DEVICE N              the timed tasks of output N
  task-add DEVICE N "YYYY-MM-DD HH:MM" on|off|toggle
                              a timed task for output N (once unless a day
                              option is given)
  task-del DEVICE N ID        removes task ID of output N

DEVICE is a MAC (AA-BB-CC-DD-EE-FF, AA:BB:..., AABBCCDDEEFF), the name of a
device stored in program.ini, or HOST[:PORT]. A MAC or a name is found by the
UDP search on the LAN, else through the cloud relay the device is stored with.

Options:
  --json            one JSON object on standard output instead of text
  --password TEXT   the device password; else TAVORIN_PASSWORD, else the
                    stored password, else the factory password
  --timeout MS      search: how long to listen (default 3000); other
                    commands: the bound of the whole command (default 5000)
  --broadcast ADDR  where the search goes (default 255.255.255.255)
  --freq HZ         pwm: also set the frequency (715 to 65535)
  --days su,mo,...  task-add: repeat on these days
  --everyday        task-add: repeat every day
  --once            task-add: run once (the default)
  --settings FILE   the program.ini to read (default: the window's)
  -h, --help        this text
  -v, --version     the version

Exit codes: 0 done, 1 usage, 2 not reachable or timed out, 3 password
refused, 4 the device refused the request.

JSON fields:
  search, devices   {"devices":[{"mac","ip","name","type","firmware",
                    "hardware"}]} (devices: {"name","mac","relay","port",
                    "type"})
  status            {"device":{"host","port"},"outputs":[{"n","name","on"}],
                    "inputs":[{"n","name","on"}],"pwm":[{"n","name","duty",
                    "freq"}],"registers":[{"n","name","value"}],"infrared"}
  out               {"output":N or "all","on"}
  pwm               {"pwm","duty","freq"}
  tasks             {"output","tasks":[TASK]}
  task-add          {"output","task":TASK}
  task-del          {"output","deleted"}
  TASK              {"id","enabled","start":"YYYY-MM-DD HH:MM","repeat":
                    "once" or "days","days":["su",...],"action":"on", "off",
                    "toggle" or "other","channel"}
  any failure       {"error","exit"}
)");
}
