#include "CloudCommandLine.h"

#include "ActivationCode.h"

#include <QDir>
#include <QStandardPaths>

namespace {

struct OptionText {
    const char *name;
    const char *value;
    const char *help;
};

const OptionText Options[] = {
    {"listen", "ADDR:PORT", "HTTP address and port (default 127.0.0.1:8080)."},
    {"relay-port", "N", "TCP port of the relay on the same address (default 8900; 0: system's choice)."},
    {"db", "FILE", "Database (default tavorin-cloud.sqlite in the user's data folder; :memory: keeps nothing)."},
    {"db-driver", "NAME", "QtSql driver (default QSQLITE; e.g. QPSQL with --db as the database name)."},
    {"db-options", "TEXT", "The driver's connect options, e.g. QSQLITE_BUSY_TIMEOUT=2000 or connect_timeout=5 for QPSQL."},
    {"seed-demo", nullptr, "Add the demo account \"demo\" (password \"demo123\") with devices, news, products and feedback."},
    {"answer", "ACCOUNT=TEXT", "Add the maker's answer to an account's feedback before serving; repeatable."},
    {"list-feedback", nullptr, "Print every feedback entry of the database and exit."},
    {"verbose", nullptr, "Log every request and every relay connection (stderr)."},
    {"auto-enrol", nullptr, "Activation adds a device the server does not know when its code is right."},
    {"device", "[MAC=]ADDR[:PORT]", "Where the relay reaches a device (port 8899 by default); repeatable. Without MAC the address is tried for any device."},
    {"search-port", "N", "UDP port of the relay's device search (default 1901); it searches only inside the LAN sandbox."},
    {"fault", "[PATH=]FAULT", "HTTP fault, for every path or those starting with PATH: slow:MS, stall, http500, badjson, notobject, redirect-loop, refuse:INFO, none. Repeatable."},
    {"relay-fault", "FAULT", "Relay fault: no (answer NO), close:MS (close each connection MS ms after accepting it), none."},
};

std::optional<quint16> portNumber(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

// "ADDR[:PORT]" with IPv4 addresses.
std::optional<std::pair<QHostAddress, quint16>> endpoint(const QString &text, quint16 defaultPort)
{
    const qsizetype colon = text.lastIndexOf(u':');
    const QHostAddress address(colon < 0 ? text : text.left(colon));
    const auto port = colon < 0 ? std::optional<quint16>(defaultPort) : portNumber(text.mid(colon + 1));
    if (address.isNull() || !port)
        return std::nullopt;
    return std::pair{address, *port};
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

QString CloudCommandLine::defaultDatabase()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/tavorin-cloud.sqlite");
}

bool CloudCommandLine::isServedAddress(const QHostAddress &address)
{
    return address.isLoopback()
        || address.isInSubnet(QHostAddress(QStringLiteral("10.77.0.0")), 22);
}

CloudCommandLine::Outcome CloudCommandLine::parse(const QStringList &arguments)
{
    if (!m_parser.parse(arguments)) {
        fail(m_parser.errorText());
        return Outcome::Error;
    }
    if (m_parser.isSet(QStringLiteral("help")))
        return Outcome::Help;
    if (!m_parser.positionalArguments().isEmpty()) {
        fail(QStringLiteral("unexpected argument %1").arg(m_parser.positionalArguments().first()));
        return Outcome::Error;
    }
    m_plan.database = m_parser.isSet(QStringLiteral("db")) ? m_parser.value(QStringLiteral("db"))
                                                           : QString();
    if (m_parser.isSet(QStringLiteral("db-driver")))
        m_plan.driver = m_parser.value(QStringLiteral("db-driver"));
    m_plan.databaseOptions = m_parser.value(QStringLiteral("db-options"));
    m_plan.seedDemo = m_parser.isSet(QStringLiteral("seed-demo"));
    m_plan.autoEnrol = m_parser.isSet(QStringLiteral("auto-enrol"));
    m_plan.listFeedback = m_parser.isSet(QStringLiteral("list-feedback"));
    m_plan.verbose = m_parser.isSet(QStringLiteral("verbose"));
    if (!readListen() || !readDevices() || !readFaults() || !readAnswers())
        return Outcome::Error;
    return Outcome::Run;
}

bool CloudCommandLine::readListen()
{
    if (m_parser.isSet(QStringLiteral("listen"))) {
        const auto listen = endpoint(m_parser.value(QStringLiteral("listen")), m_plan.port);
        if (!listen)
            return fail(QStringLiteral("--listen takes ADDR:PORT"));
        std::tie(m_plan.address, m_plan.port) = *listen;
    }
    if (!isServedAddress(m_plan.address))
        return fail(QStringLiteral("only loopback and 10.77.0.0/22 are served"));
    if (m_parser.isSet(QStringLiteral("relay-port"))) {
        const auto port = portNumber(m_parser.value(QStringLiteral("relay-port")));
        if (!port)
            return fail(QStringLiteral("--relay-port takes a port number"));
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

bool CloudCommandLine::readDevices()
{
    for (const QString &value : m_parser.values(QStringLiteral("device"))) {
        const qsizetype equals = value.indexOf(u'=');
        RelayTarget target;
        if (equals >= 0) {
            target.mac = ActivationCode::normalizedMac(value.left(equals)).toLower();
            if (target.mac.isEmpty())
                return fail(QStringLiteral("--device: %1 is not a MAC").arg(value.left(equals)));
        }
        const auto address = endpoint(value.mid(equals + 1), 8899);
        if (!address || !isServedAddress(address->first))
            return fail(QStringLiteral("--device: %1 is not a loopback or sandbox address").arg(value));
        std::tie(target.address, target.port) = *address;
        m_plan.devices.append(target);
    }
    return true;
}

bool CloudCommandLine::readFaults()
{
    for (const QString &value : m_parser.values(QStringLiteral("fault"))) {
        const qsizetype equals = value.startsWith(u'/') ? value.indexOf(u'=') : -1;
        const auto fault = CloudFault::parse(equals < 0 ? value : value.mid(equals + 1));
        if (!fault)
            return fail(QStringLiteral("--fault: %1 is not a fault").arg(value));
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
        if (equals <= 0 || equals + 1 == value.size())
            return fail(QStringLiteral("--answer takes ACCOUNT=TEXT"));
        m_plan.answers.append({value.left(equals), value.mid(equals + 1)});
    }
    return true;
}

bool CloudCommandLine::fail(const QString &message)
{
    m_error = message;
    return false;
}
