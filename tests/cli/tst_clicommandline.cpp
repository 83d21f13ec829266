// tavorin-cli's command line and what DEVICE names: without any device.

#include "CliCommandLine.h"
#include "CliTarget.h"
#include "MacAddress.h"
#include "Ports.h"
#include "StoredDevice.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks the command-line parser and device resolution inside the test process, with no device
// involved. parsed() puts a program name in front of the arguments, gives them to CliCommandLine,
// and returns its request on Outcome::Run, or a default request after logging the error text.
// refused() requires Outcome::Error and a fragment of the error text. readCliMac is checked on
// written MAC forms. resolveCliTarget is checked on a stored list for the host, port, MAC,
// password, relay host and whether the password is still sealed.
class tst_CliCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void macForms_data();
    void macForms();
    void targets_data();
    void targets();
    void passwordOrder();
    void ambiguousNameIsRefused();
};

namespace {

// On failure the default CliRequest makes the caller's comparisons fail, and the warning just
// before them shows why.
CliRequest parsed(const QStringList &arguments)
{
    CliCommandLine commandLine;
    const auto outcome = commandLine.parse(QStringList{u"tavorin-cli"_s} + arguments);
    if (outcome != CliCommandLine::Outcome::Run)
        qWarning("%s", qPrintable(commandLine.errorText()));
    return outcome == CliCommandLine::Outcome::Run ? commandLine.request() : CliRequest{};
}

StoredDevice storedDev(const QString &name, const QString &mac, const QString &password = {})
{
    StoredDevice dev;
    dev.name = name;
    dev.macText = mac;
    dev.host = u"0.0.0.0"_s;
    dev.password = password;
    return dev;
}

} // namespace

// The value column holds duty in the pwm row and taskId elsewhere. Channel 0 is what "all" gives.
// The pwm, task-del and tasks rows, which take no on/off word, expect CliAction::On.
void tst_CliCommandLine::accepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("value"); // duty or task id

    QTest::newRow("out on") << QStringList{u"out"_s, u"pump"_s, u"3"_s, u"on"_s} << u"out"_s << 3
                            << int(CliAction::On) << 0;
    QTest::newRow("out all off") << QStringList{u"out"_s, u"pump"_s, u"all"_s, u"off"_s} << u"out"_s << 0
                                 << int(CliAction::Off) << 0;
    QTest::newRow("pwm") << QStringList{u"pwm"_s, u"pump"_s, u"2"_s, u"100"_s, u"--freq"_s, u"715"_s}
                         << u"pwm"_s << 2 << int(CliAction::On) << 100;
    QTest::newRow("task-del") << QStringList{u"task-del"_s, u"pump"_s, u"1"_s, u"254"_s} << u"task-del"_s << 1
                              << int(CliAction::On) << 254;
    QTest::newRow("task-add toggle") << QStringList{u"task-add"_s, u"pump"_s, u"4"_s, u"2026-12-14 22:00"_s,
                                                    u"toggle"_s, u"--everyday"_s}
                                     << u"task-add"_s << 4 << int(CliAction::Toggle) << 0;
    // Global options are accepted in front of the command as well as after it.
    QTest::newRow("options before the command")
        << QStringList{u"--json"_s, u"--timeout"_s, u"250"_s, u"tasks"_s, u"pump"_s, u"1"_s} << u"tasks"_s << 1
        << int(CliAction::On) << 0;
}

void tst_CliCommandLine::accepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(int, channel);
    QFETCH(int, action);
    QFETCH(int, value);

    const CliRequest request = parsed(arguments);
    QCOMPARE(request.command, command);
    QCOMPARE(request.device, u"pump"_s);
    QCOMPARE(int(request.channel), channel);
    QCOMPARE(int(request.action), action);
    // The request's duty is compared only for pwm and its taskId otherwise, matching the value
    // column.
    QCOMPARE(int(command == u"pwm"_s ? request.duty : request.taskId), value);
}

// These rows pin the accepted ranges together with the accepted rows. Output is 1 to 255, so 0 and
// 256 fail. Duty is at most 100, so 101 fails. The frequency is 715 to 65535, so 714 fails while
// the pwm row's 715 passes. A task id is at most 254, so 255 fails while task-del's 254 passes.
void tst_CliCommandLine::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no command") << QStringList{} << u"no command"_s;
    QTest::newRow("unknown command") << QStringList{u"blink"_s} << u"unknown command"_s;
    QTest::newRow("missing argument") << QStringList{u"out"_s, u"pump"_s, u"1"_s} << u"usage: tavorin-cli out"_s;
    QTest::newRow("extra argument") << QStringList{u"status"_s, u"a"_s, u"b"_s} << u"usage"_s;
    QTest::newRow("output 0") << QStringList{u"out"_s, u"pump"_s, u"0"_s, u"on"_s} << u"N must be"_s;
    QTest::newRow("output 256") << QStringList{u"out"_s, u"pump"_s, u"256"_s, u"on"_s} << u"N must be"_s;
    QTest::newRow("toggle all") << QStringList{u"out"_s, u"pump"_s, u"all"_s, u"toggle"_s} << u"not toggle"_s;
    QTest::newRow("bad action") << QStringList{u"out"_s, u"pump"_s, u"1"_s, u"up"_s} << u"not on, off"_s;
    QTest::newRow("duty 101") << QStringList{u"pwm"_s, u"pump"_s, u"1"_s, u"101"_s} << u"DUTY must be"_s;
    QTest::newRow("frequency too low") << QStringList{u"pwm"_s, u"p"_s, u"1"_s, u"5"_s, u"--freq"_s, u"714"_s}
                                       << u"between 715 and 65535"_s;
    QTest::newRow("--freq elsewhere") << QStringList{u"status"_s, u"p"_s, u"--freq"_s, u"1000"_s}
                                      << u"--freq belongs"_s;
    // February 30 does not exist, so the date is refused and not rolled over into March.
    QTest::newRow("bad time") << QStringList{u"task-add"_s, u"p"_s, u"1"_s, u"2026-02-30 10:00"_s, u"on"_s}
                              << u"not a start time"_s;
    QTest::newRow("year past the device clock")
        << QStringList{u"task-add"_s, u"p"_s, u"1"_s, u"2106-01-01 00:00"_s, u"on"_s} << u"not a start time"_s;
    QTest::newRow("bad day") << QStringList{u"task-add"_s, u"p"_s, u"1"_s, u"2026-12-14 22:00"_s, u"on"_s,
                                            u"--days"_s, u"mo,xx"_s}
                             << u"\"xx\" is not one"_s;
    // --once and --everyday are mutually exclusive; only one day option is allowed.
    QTest::newRow("two day options") << QStringList{u"task-add"_s, u"p"_s, u"1"_s, u"2026-12-14 22:00"_s,
                                                    u"on"_s, u"--once"_s, u"--everyday"_s}
                                     << u"give one of"_s;
    QTest::newRow("day option elsewhere") << QStringList{u"tasks"_s, u"p"_s, u"1"_s, u"--once"_s}
                                          << u"belong to the task-add"_s;
    QTest::newRow("task id 255") << QStringList{u"task-del"_s, u"p"_s, u"1"_s, u"255"_s} << u"ID must be"_s;
    // A timeout of 0 is refused; only a positive time is accepted.
    QTest::newRow("timeout 0") << QStringList{u"search"_s, u"--timeout"_s, u"0"_s} << u"--timeout"_s;
    // --broadcast takes an IPv4 address, not a name to look up.
    QTest::newRow("broadcast name") << QStringList{u"search"_s, u"--broadcast"_s, u"lan"_s} << u"IPv4"_s;
    QTest::newRow("unknown option") << QStringList{u"search"_s, u"--fast"_s} << u"fast"_s;
}

void tst_CliCommandLine::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    CliCommandLine commandLine;
    QCOMPARE(commandLine.parse(QStringList{u"tavorin-cli"_s} + arguments), CliCommandLine::Outcome::Error);
    QVERIFY2(commandLine.errorText().contains(message), qPrintable(commandLine.errorText()));
}

// Dashes, colons, blanks or no separator are accepted, and hex case does not matter. Five or seven
// items, an empty item, a non-hex digit, or a dotted IPv4 address are not a MAC.
void tst_CliCommandLine::macForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isMAC");

    QTest::newRow("dashes") << u"02-54-56-00-00-0A"_s << true;
    QTest::newRow("colons, lower case") << u"02:54:56:00:00:0a"_s << true;
    QTest::newRow("blanks") << u"02 54 56 00 00 0A"_s << true;
    QTest::newRow("compact") << u"02545600000a"_s << true;
    QTest::newRow("five items") << u"02-54-56-00-00"_s << false;
    QTest::newRow("seven items") << u"02-54-56-00-00-0A-01"_s << false;
    QTest::newRow("empty item") << u"02--54-56-00-00-0A"_s << false;
    QTest::newRow("not hexadecimal") << u"02-54-56-00-00-0G"_s << false;
    QTest::newRow("a host") << u"10.77.0.2"_s << false;
}

void tst_CliCommandLine::macForms()
{
    QFETCH(QString, text);
    QFETCH(bool, isMAC);

    const std::optional<MacBytes> mac = readCliMac(text);
    QCOMPARE(mac.has_value(), isMAC);
    // Every accepted form gives the same six bytes, written back in dashed upper-case form.
    if (isMAC)
        QCOMPARE(MacAddress::toText(*mac), u"02-54-56-00-00-0A"_s);
}

// An empty host means the device is found by its MAC, and then the port is 0. When nothing is
// stored or given, the password column expects "velto". The relay host comes only from a stored
// device with a real host.
void tst_CliCommandLine::targets_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("host"); // empty: found by its MAC
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("relay");

    QTest::newRow("stored name") << u"Pump"_s << QString() << 0 << u"pw-pump"_s << u"cloud.example"_s;
    // A stored MAC still matches when it is written in another form, here with colons and in lower
    // case.
    QTest::newRow("stored MAC, other form") << u"aa:bb:cc:00:00:01"_s << QString() << 0 << u"pw-pump"_s
                                            << u"cloud.example"_s;
    QTest::newRow("unknown MAC") << u"AA-BB-CC-00-00-09"_s << QString() << 0 << u"velto"_s << QString();
    // A host without a port gets Ports::deviceTcp; "localhost:9000" is split into a host and a
    // port.
    QTest::newRow("host") << u"10.77.0.2"_s << u"10.77.0.2"_s << int(Ports::deviceTcp) << u"velto"_s << QString();
    QTest::newRow("host and port") << u"localhost:9000"_s << u"localhost"_s << 9000 << u"velto"_s << QString();
    QTest::newRow("stored name, no stored password") << u"Fan"_s << QString() << 0 << u"velto"_s << QString();
}

void tst_CliCommandLine::targets()
{
    QFETCH(QString, device);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, password);
    QFETCH(QString, relay);

    // Pump has a real host and port 8900, yet it resolves with an empty host and port 0. Its host
    // becomes the relay host, and the device itself is still reached by MAC.
    StoredDevice pump = storedDev(u"Pump"_s, u"AA-BB-CC-00-00-01"_s, u"pw-pump"_s);
    pump.host = u"cloud.example"_s;
    pump.port = 8900;
    const StoredDevices stored{pump, storedDev(u"Fan"_s, u"AA-BB-CC-00-00-02"_s)};
    QString error;
    // Empty CliPasswords means neither an option nor an environment password is given.
    const std::optional<CliTarget> target = resolveCliTarget(device, stored, {}, &error);
    QVERIFY2(target, qPrintable(error));
    QCOMPARE(target->host, host);
    QCOMPARE(int(target->port), port);
    // Exactly one of host and MAC is set.
    QCOMPARE(target->mac.has_value(), host.isEmpty());
    QCOMPARE(target->password, password);
    QCOMPARE(target->relayHost, relay);
}

// The password order is the option, then the environment, then the stored one. With only a sealed
// stored password, the target only flags passwordSealed, to be deciphered later.
void tst_CliCommandLine::passwordOrder()
{
    StoredDevice sealed = storedDev(u"Pump"_s, u"AA-BB-CC-00-00-01"_s);
    sealed.sealedPassword = u"enciphered elsewhere"_s;
    const StoredDevices stored{sealed};
    QString error;
    const auto resolve = [&](const CliPasswords &passwords) {
        // Dereferenced without a check, because each of the three resolutions is expected to
        // succeed.
        return *resolveCliTarget(u"Pump"_s, stored, passwords, &error);
    };
    QVERIFY(resolve({}).passwordSealed);
    const CliTarget fromEnvironment = resolve({std::nullopt, u"env"_s});
    QVERIFY(!fromEnvironment.passwordSealed);
    QCOMPARE(fromEnvironment.password, u"env"_s);
    QCOMPARE(resolve({u"option"_s, u"env"_s}).password, u"option"_s);
}

void tst_CliCommandLine::ambiguousNameIsRefused()
{
    // Two stored devices share the name but have different MACs.
    const StoredDevices stored{storedDev(u"Pump"_s, u"AA-BB-CC-00-00-01"_s), storedDev(u"Pump"_s, u"AA-BB-CC-00-00-02"_s)};
    QString error;
    // The name alone is refused, and the error asks for the MAC.
    QVERIFY(!resolveCliTarget(u"Pump"_s, stored, {}, &error));
    QVERIFY2(error.contains(u"give the MAC"_s), qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_CliCommandLine)
#include "tst_clicommandline.moc"
