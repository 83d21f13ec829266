/*
 * Builds a CloudPlan from the program's arguments and an optional configuration file. The Options
 * table drives both the QCommandLineParser and the names the file may use. parse() runs the parser
 * once to learn --config and which options the command line sets. readConfig() then turns the
 * file's lines into arguments placed before the command line's own, the merged list is parsed
 * again, and the read steps check each group and fill m_plan. Any failure goes through fail(),
 * which stores the message for errorText().
 */
#include "CloudCommandLine.h"

#include "ActivationCode.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <limits>

namespace {

// One option: its name without dashes, the value name shown in help (null for a plain flag), and
// the help text.
struct OptionText {
    const char *name;
    const char *value;
    const char *help;
};

// Shared by the constructor, which registers each entry, and by readConfig(), which accepts only
// these names in the file, so an entry added here works in both places.
const OptionText Options[] = {
    {"config", "FILE", "Read options from FILE, one \"name = value\" a line (default /etc/tavorin-cloud/tavorin-cloud.conf when it exists); options on the command line win."},
    {"listen", "ADDR:PORT", "HTTP address (IPv4, [IPv6], 0.0.0.0, [::] or a host name) and port (default 127.0.0.1:8080)."},
    {"tls-cert", "FILE", "Serve HTTPS and the relay over TLS with this PEM certificate (the server's first, then its chain); needs --tls-key."},
    {"tls-key", "FILE", "The certificate's private key, PEM, not encrypted (RSA or EC)."},
    {"relay-port", "N", "TCP port of the relay on the same address (default 8900; 0: system's choice)."},
    {"db", "FILE", "Database (default tavorin-cloud.sqlite in the user's data folder; :memory: keeps nothing)."},
    {"db-driver", "NAME", "QtSql driver: QSQLITE (default) or QPSQL, PostgreSQL, with --db as the database name."},
    {"db-host", "HOST", "PostgreSQL: host name, address, or the folder of its Unix socket (default: libpq's, PGHOST or /var/run/postgresql)."},
    {"db-port", "N", "PostgreSQL: port (default 5432)."},
    {"db-user", "NAME", "PostgreSQL: user name (default: libpq's, PGUSER or the system user)."},
    {"db-password", "TEXT", "PostgreSQL: password; better in the config file or ~/.pgpass than on a command line others can see."},
    {"db-options", "TEXT", "The driver's connect options, e.g. QSQLITE_BUSY_TIMEOUT=2000, or connect_timeout=5;sslmode=require for QPSQL."},
    {"seed-demo", nullptr, "Add the demo account \"demo\" (password \"demo123\") with devices, news, products and feedback."},
    {"answer", "ACCOUNT=TEXT", "Add the maker's answer to an account's feedback before serving; repeatable."},
    {"list-feedback", nullptr, "Print every feedback entry of the database and exit."},
    {"verbose", nullptr, "Log every request and every relay connection (stderr)."},
    {"auto-enrol", nullptr, "Activation adds a device the server does not know when its code is right and the device itself takes the password the client gives."},
    {"device", "[MAC=]ADDR[:PORT]", "Where the relay reaches a device, an address or host name (port 8899 by default); repeatable. Without MAC the address is tried for any device."},
    {"search-port", "N", "UDP port of the relay's device search (default 1901); it searches only inside the LAN sandbox."},
    {"max-body", "BYTES", "Largest request body (default 4194304); a larger one is answered 413 unread."},
    {"max-header", "BYTES", "Largest request line and headers (default 16384); more is answered 431."},
    {"request-timeout", "S", "Seconds a request may take to arrive whole (default 30); then 408."},
    {"idle-timeout", "S", "Seconds a connection may stay open without a request (default 60)."},
    {"max-connections", "N", "HTTP connections in all, and relay connections in all (default 1000, fewer when the open-file limit is low); more wait."},
    {"free-attempts", "N", "Sign-ins, registrations, activations, feedback and relay password lines a client address or an account may send at once before each waits twice as long as the one before (default 3)."},
    {"max-connections-per-address", "N", "Connections from one client address, HTTP and relay each (default 512: a client holds a relay link per device); more are refused."},
    {"fault", "[PATH=]FAULT", "HTTP fault, for every path or those starting with PATH: slow:MS, stall, http500, badjson, notobject, redirect-loop, refuse:INFO, none. Repeatable."},
    {"relay-fault", "FAULT", "Relay fault: no (answer NO), close:MS (close each connection MS ms after accepting it), none."},
};

// A decimal port from 0 to 65535, else null; for example "70000" and "" give null. Zero passes
// here, and the callers that cannot use it refuse it themselves.
std::optional<quint16> portNumber(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

bool isHostName(const QString &host)
{
    // Accepts an IP address in any form QHostAddress parses, or a name of 1 to 253 letters,
    // digits, dots and hyphens that starts with a letter or digit. The static pattern is compiled
    // once.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,252})$"));
    return !QHostAddress(host).isNull() || name.match(host).hasMatch();
}

// "HOST", "HOST:PORT", "[IPV6]:PORT" or an IPv6 address alone; HOST is an
// address or a name.
std::optional<std::pair<QString, quint16>> hostAndPort(const QString &text, quint16 defaultPort)
{
    QString host = text;
    std::optional<quint16> port = defaultPort;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        const QString rest = close < 0 ? QString() : text.mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(u':')))
            return std::nullopt;
        host = text.mid(1, close - 1);
        if (!rest.isEmpty())
            port = portNumber(rest.mid(1));
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
    } else if (text.count(u':') == 1) {
        const qsizetype colon = text.indexOf(u':');
        host = text.left(colon);
        port = portNumber(text.mid(colon + 1));
    }
    if (!port || !isHostName(host))
        return std::nullopt;
    return std::pair{host, *port};
}

// An address as it stands, else the first one the name resolves to.
QHostAddress resolved(const QString &host)
{
    // A literal address needs no lookup. Otherwise QHostInfo::fromName() blocks until the lookup
    // answers, and an unknown name yields a null address for the caller to refuse.
    const QHostAddress address(host);
    if (!address.isNull())
        return address;
    const QList<QHostAddress> found = QHostInfo::fromName(host).addresses();
    return found.isEmpty() ? QHostAddress() : found.first();
}

// The value of a flag in a configuration file.
std::optional<bool> flagValue(const QString &text)
{
    const QString word = text.toLower();
    // An empty value counts as true, because a flag written alone on a line, such as "verbose",
    // means on. Case does not matter, and any other word gives null so readConfig() can report it.
    if (word.isEmpty() || word == u"true" || word == u"yes" || word == u"on" || word == u"1")
        return true;
    if (word == u"false" || word == u"no" || word == u"off" || word == u"0")
        return false;
    return std::nullopt;
}

} // namespace

CloudCommandLine::CloudCommandLine()
{
    m_parser.setApplicationDescription(QStringLiteral(
        "tavorin-cloud: the cloud account server of Tavorin (HTTP API, pictures, pages) and the "
        "relay that connects clients to their activated devices."));
    m_parser.addHelpOption();
    for (const OptionText &o : Options) {
        QCommandLineOption option(QString::fromLatin1(o.name), QString::fromLatin1(o.help));
        if (o.value)
            option.setValueName(QString::fromLatin1(o.value));
        m_parser.addOption(option);
    }
}

QString CloudCommandLine::systemConfig()
{
    return QStringLiteral("/etc/tavorin-cloud/tavorin-cloud.conf");
}

QString CloudCommandLine::defaultDatabase()
{
    // systemd's StateDirectory= names the service's own writable folder.
    const QString state = qEnvironmentVariable("STATE_DIRECTORY").section(u':', 0, 0);
    const QString folder = !state.isEmpty()
        ? state
        : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Creates the folder so the database file can be created inside it on first run.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/tavorin-cloud.sqlite");
}

CloudCommandLine::Outcome CloudCommandLine::parse(const QStringList &arguments,
                                                  const QString &config)
{
    // This first pass only learns whether --config was given and which options the command line
    // sets; readConfig() relies on the latter to skip file lines.
    if (!m_parser.parse(arguments)) {
        fail(m_parser.errorText());
        return Outcome::Error;
    }
    const QString configPath = m_parser.isSet(QStringLiteral("config"))
        ? m_parser.value(QStringLiteral("config"))
        : (QFile::exists(config) ? config : QString());
    // The merged list is the program name, then the file's options, then the original arguments,
    // which the second parse below reads for every later step.
    QStringList merged = arguments.mid(0, 1);
    if (!configPath.isEmpty() && !readConfig(configPath, merged))
        return Outcome::Error;
    merged += arguments.mid(1);
    if (!m_parser.parse(merged)) {
        fail(m_parser.errorText());
        return Outcome::Error;
    }
    if (m_parser.isSet(QStringLiteral("help")))
        return Outcome::Help;
    if (!m_parser.positionalArguments().isEmpty()) {
        fail(QStringLiteral("unexpected argument %1").arg(m_parser.positionalArguments().first()));
        return Outcome::Error;
    }
    m_plan.seedDemo = m_parser.isSet(QStringLiteral("seed-demo"));
    m_plan.autoEnrol = m_parser.isSet(QStringLiteral("auto-enrol"));
    m_plan.listFeedback = m_parser.isSet(QStringLiteral("list-feedback"));
    m_plan.verbose = m_parser.isSet(QStringLiteral("verbose"));
    m_plan.tlsCertificate = m_parser.value(QStringLiteral("tls-cert"));
    m_plan.tlsKey = m_parser.value(QStringLiteral("tls-key"));
    // Giving only one of the two is refused.
    if (m_plan.tlsCertificate.isEmpty() != m_plan.tlsKey.isEmpty()) {
        fail(QStringLiteral("--tls-cert and --tls-key go together"));
        return Outcome::Error;
    }
    if (!readListen() || !readDatabase() || !readLimits() || !readDevices() || !readFaults() || !readAnswers())
        return Outcome::Error;
    return Outcome::Run;
}

bool CloudCommandLine::readListen()
{
    if (m_parser.isSet(QStringLiteral("listen"))) {
        const auto listen = hostAndPort(m_parser.value(QStringLiteral("listen")), m_plan.port);
        if (!listen)
            return fail(QStringLiteral("--listen takes ADDR:PORT"));
        m_plan.address = resolved(listen->first);
        m_plan.port = listen->second;
        if (m_plan.address.isNull())
            return fail(QStringLiteral("--listen: %1 has no address").arg(listen->first));
    }
    if (m_parser.isSet(QStringLiteral("relay-port"))) {
        const auto port = portNumber(m_parser.value(QStringLiteral("relay-port")));
        if (!port)
            return fail(QStringLiteral("--relay-port takes a port number"));
        // Zero is kept, and the relay then listens on a port the system picks. Zero is refused for
        // the search port below, since the search broadcasts to that port.
        m_plan.relayPort = *port;
    }
    if (m_parser.isSet(QStringLiteral("search-port"))) {
        const auto port = portNumber(m_parser.value(QStringLiteral("search-port")));
        if (!port || *port == 0)
            return fail(QStringLiteral("--search-port takes a port number"));
        m_plan.searchPort = *port;
    }
    return true;
}

bool CloudCommandLine::readDatabase()
{
    CloudDatabase &database = m_plan.database;
    database.name = m_parser.value(QStringLiteral("db"));
    // The driver is replaced only when given, so CloudDatabase's own default stays otherwise. The
    // other fields take value(), which is empty when the option is unset.
    if (m_parser.isSet(QStringLiteral("db-driver")))
        database.driver = m_parser.value(QStringLiteral("db-driver"));
    database.host = m_parser.value(QStringLiteral("db-host"));
    database.user = m_parser.value(QStringLiteral("db-user"));
    database.password = m_parser.value(QStringLiteral("db-password"));
    database.options = m_parser.value(QStringLiteral("db-options"));
    if (m_parser.isSet(QStringLiteral("db-port"))) {
        const auto port = portNumber(m_parser.value(QStringLiteral("db-port")));
        if (!port || *port == 0)
            return fail(QStringLiteral("--db-port takes a port number"));
        database.port = *port;
    }
    return true;
}

bool CloudCommandLine::readLimits()
{
    CloudLimits &limits = m_plan.limits;
    // Checks a count option against 1 and the largest value of the field's own type, so one lambda
    // serves fields of different integer types. An unset option leaves the field at its default.
    const auto count = [this](const char *name, auto &value) {
        const QString option = QString::fromLatin1(name);
        if (!m_parser.isSet(option))
            return true;
        bool ok = false;
        const qlonglong number = m_parser.value(option).toLongLong(&ok);
        if (!ok || number < 1 || number > std::numeric_limits<std::remove_reference_t<decltype(value)>>::max())
            return fail(QStringLiteral("--%1 takes a positive whole number").arg(option));
        value = static_cast<std::remove_reference_t<decltype(value)>>(number);
        return true;
    };
    // Reads seconds, fractions allowed, above 0 and up to a day, into milliseconds. A tiny value
    // such as 0.0002 would truncate to 0 ms and is raised to 1; 86400 gives 86400000, which fits
    // an int.
    const auto seconds = [this](const char *name, int &milliseconds) {
        const QString option = QString::fromLatin1(name);
        if (!m_parser.isSet(option))
            return true;
        bool ok = false;
        const double value = m_parser.value(option).toDouble(&ok);
        if (!ok || value <= 0 || value > 86400)
            return fail(QStringLiteral("--%1 takes seconds").arg(option));
        milliseconds = qMax(1, int(value * 1000));
        return true;
    };
    return count("max-body", limits.maxBodyBytes) && count("max-header", limits.maxHeaderBytes)
        && count("max-connections", limits.maxConnections)
        && count("max-connections-per-address", limits.maxConnectionsPerAddress)
        && count("free-attempts", limits.freeAttempts)
        && seconds("request-timeout", limits.requestTimeoutMs)
        && seconds("idle-timeout", limits.idleTimeoutMs);
}

bool CloudCommandLine::readDevices()
{
    for (const QString &value : m_parser.values(QStringLiteral("device"))) {
        const qsizetype equals = value.indexOf(u'=');
        RelayTarget target;
        if (equals >= 0) {
            // An empty result from ActivationCode::normalizedMac() is taken as not a MAC and
            // refused; a good one is stored in lower case.
            target.mac = ActivationCode::normalizedMac(value.left(equals)).toLower();
            if (target.mac.isEmpty())
                return fail(QStringLiteral("--device: %1 is not a MAC").arg(value.left(equals)));
        }
        const auto address = hostAndPort(value.mid(equals + 1), 8899);
        if (!address)
            return fail(QStringLiteral("--device: %1 is not an address or host name").arg(value));
        std::tie(target.host, target.port) = *address;
        m_plan.devices.append(target);
    }
    return true;
}

bool CloudCommandLine::readFaults()
{
    for (const QString &value : m_parser.values(QStringLiteral("fault"))) {
        // A path is split off only when the value starts with "/". So "refuse:a=b" stays a whole
        // fault whose info keeps its "=", while "/api/x=slow:200" gives a 200 ms delay to paths
        // starting with /api/x.
        const qsizetype equals = value.startsWith(u'/') ? value.indexOf(u'=') : -1;
        const auto fault = CloudFault::parse(equals < 0 ? value : value.mid(equals + 1));
        if (!fault)
            return fail(QStringLiteral("--fault: %1 is not a fault").arg(value));
        // Without a path the fault covers every path, and a later one replaces an earlier one.
        // Path faults are kept in the order given.
        if (equals < 0)
            m_plan.fault = *fault;
        else
            m_plan.pathFaults.append({value.left(equals), *fault});
    }
    if (m_parser.isSet(QStringLiteral("relay-fault"))) {
        const auto fault = RelayFault::parse(m_parser.value(QStringLiteral("relay-fault")));
        if (!fault)
            return fail(QStringLiteral("--relay-fault: not a fault"));
        m_plan.relayFault = *fault;
    }
    return true;
}

bool CloudCommandLine::readAnswers()
{
    for (const QString &value : m_parser.values(QStringLiteral("answer"))) {
        const qsizetype equals = value.indexOf(u'=');
        // Refuses a value with no "=", an empty account ("=hi") or empty text ("demo="). Splitting
        // at the first "=" lets the text itself contain "=".
        if (equals <= 0 || equals + 1 == value.size())
            return fail(QStringLiteral("--answer takes ACCOUNT=TEXT"));
        m_plan.answers.append({value.left(equals), value.mid(equals + 1)});
    }
    return true;
}

bool CloudCommandLine::readConfig(const QString &path, QStringList &arguments)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        const QString name = (equals < 0 ? line : line.left(equals)).trimmed();
        const QString value = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
        const auto option = std::find_if(std::begin(Options), std::end(Options), [&](const OptionText &o) {
            return name == QLatin1String(o.name);
        });
        const auto where = QStringLiteral("%1:%2: ").arg(path).arg(lineNumber);
        // An unknown name is an error, and so is config, since the file cannot name another file.
        if (option == std::end(Options) || name == u"config")
            return fail(where + QStringLiteral("no option %1").arg(name));
        // For repeatable options such as device or fault, any use on the command line drops every
        // line of the file for that option, not just one.
        if (m_parser.isSet(name)) // the command line wins
            continue;
        if (option->value) {
            arguments << QStringLiteral("--") + name << value;
            continue;
        }
        // A flag line adds its switch only when its value is true: "seed-demo = no" adds nothing,
        // and a value such as "maybe" is refused.
        const auto on = flagValue(value);
        if (!on)
            return fail(where + QStringLiteral("%1 takes true or false").arg(name));
        if (*on)
            arguments << QStringLiteral("--") + name;
    }
    return true;
}

bool CloudCommandLine::fail(const QString &message)
{
    m_error = message;
    return false;
}
