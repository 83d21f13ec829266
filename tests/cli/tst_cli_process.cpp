// tavorin-cli as a user runs it, against tavorin-devsim on 127.0.0.1 (ports
// the system chooses): every command in text and JSON, the exit codes, a
// refused password, a silent device and a stored device chosen by name.

#include "SettingsFile.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs the built command-line program as its own process against a simulator process on loopback,
// and checks its standard output, standard error and exit status. One DevSim lives for the whole
// test case. initTestCase starts it, then writes a program.ini in a temporary directory that
// points at the simulator's TCP and search ports. cli() runs each command with that file and a
// loopback broadcast address, and puts the simulator's endpoint in place of %D. Tests that store
// devices rewrite the file and set it back to an empty list at their end, so later tests see no
// stored device.
constexpr int StartTimeoutMs = 10000;
// Every simulator gets this MAC. The search row, the status-by-MAC row and the stored devices all
// expect it in this dashed upper-case form.
const QString SimMAC = u"02-54-56-00-00-0A"_s;

// One tavorin-devsim on 127.0.0.1; the ports it was given are read from its output.
class DevSim
{
public:
    // Gives every port as 0 so the system picks free ones, and appends extra, for example
    // --password or --silent. Returns true as soon as the output names both ports. Returns false
    // once no output has come for StartTimeoutMs. On false the process is left running until the
    // destructor stops it.
    bool start(const QStringList &extra = {})
    {
        m_process.start(QStringLiteral(TAVORIN_DEVSIM),
                       QStringList{u"--tcp-port"_s, u"0"_s, u"--search-port"_s, u"0"_s, u"--router-port"_s,
                                   u"0"_s, u"--change-interval"_s, u"0"_s, u"--mac"_s, SimMAC}
                           + extra);
        static const QRegularExpression ports(u"TCP 127\\.0\\.0\\.1:(\\d+)[\\s\\S]*search on UDP port (\\d+)"_s);
        // Output is collected across reads, because a single read may end in the middle of a line.
        QByteArray said;
        while (m_process.waitForReadyRead(StartTimeoutMs)) {
            said += m_process.readAllStandardOutput();
            const QRegularExpressionMatch m = ports.match(QString::fromUtf8(said));
            if (m.hasMatch()) {
                tcpPort = m.captured(1).toUShort();
                searchPort = m.captured(2).toUShort();
                return true;
            }
        }
        return false;
    }
    // Asks the process to terminate and waits up to 3 s, then kills it. This runs for the member
    // simulator when the test object goes, and for the local ones at the end of their test.
    ~DevSim()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    QString endpoint() const { return u"127.0.0.1:%1"_s.arg(tcpPort); }

    // Both ports stay 0 until start() has read them.
    quint16 tcpPort = 0;
    quint16 searchPort = 0;

private:
    QProcess m_process;
};

// One finished run of the program. ms is wall time from just before the start until the process
// has finished or been killed.
struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
    qint64 ms = 0;
    // The whole standard output is parsed as one JSON document. Text that is not JSON, or JSON
    // that is not an object, yields an empty object, and commands() checks for exactly that.
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

} // namespace

class tst_CliProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commands_data();
    void commands();
    void tasksAddedListedAndRemoved();
    void storedDeviceByName();
    void storedPasswordIsUsed();
    void refusedPassword_data();
    void refusedPassword();
    void silentDeviceTimesOut();
    void unreachable_data();
    void unreachable();

private:
    // Runs tavorin-cli with the test's program.ini; %D in an argument is the device.
    CliResult cli(QStringList arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    void writeSettings(const StoredDevices &devices, quint16 tcpPort, quint16 searchPort);

    // Holds program.ini and is removed with the test object.
    QTemporaryDir m_dir;
    DevSim m_sim;
    QString m_settings;
};

// The simulator has to start before the settings are written, because the ports in the file are
// the ones it reported.
void tst_CliProcess::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_sim.start());
    m_settings = m_dir.filePath(u"program.ini"_s);
    writeSettings({}, m_sim.tcpPort, m_sim.searchPort);
}

// The [System] section with both ports is written by hand and the file truncated. SettingsFile
// then loads it and saves the device list on top, so each call replaces every stored device.
void tst_CliProcess::writeSettings(const StoredDevices &devices, quint16 tcpPort, quint16 searchPort)
{
    QFile file(m_settings);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(u"[System]\nTCPLANPort=%1\nUDPSCanPort=%2\n"_s.arg(tcpPort).arg(searchPort).toUtf8());
    file.close();
    SettingsFile ini(m_settings);
    ini.load();
    QVERIFY(ini.saveDevices(devices));
}

CliResult tst_CliProcess::cli(QStringList arguments, const QProcessEnvironment &environment)
{
    // Replaces %D inside any argument, not only an argument that is %D alone.
    arguments.replaceInStrings(u"%D"_s, m_sim.endpoint());
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(TAVORIN_CLI),
                  arguments + QStringList{u"--settings"_s, m_settings, u"--broadcast"_s, u"127.0.0.1"_s});
    // A run that takes 30 s is killed, so a hung program cannot block the suite. Its exit status
    // then fails the test's check.
    if (!process.waitForFinished(30000))
        process.kill();
    // Both streams are read only after the process has finished, and both are decoded as UTF-8.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()), clock.elapsed()};
}

// Each row runs twice, once as text and once with --json. A pattern matches anywhere in the output
// unless it is anchored with ^ and $.
void tst_CliProcess::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");  // a pattern of the text output
    QTest::addColumn<QString>("json");  // the JSON output, in part: a pattern of its compact form

    QTest::newRow("search") << QStringList{u"search"_s, u"--timeout"_s, u"500"_s}
                            << u"02-54-56-00-00-0A  127\\.0\\.0\\.1 +Tavorin Sim .*\\n1 device\\(s\\) answered"_s
                            << u"\"devices\":\\[\\{.*\"ip\":\"127.0.0.1\",\"mac\":\"02-54-56-00-00-0A\",\"name\":\"Tavorin Sim\""_s;
    QTest::newRow("status") << QStringList{u"status"_s, u"%D"_s}
                            << u"4 outputs, 4 inputs, 2 PWM, 4 registers, 2 infrared\\n(.|\\n)*register 4  \"Register 4\"  24\\.5"_s
                            << u"\"infrared\":2,\"inputs\":\\[\\{\"n\":1,\"name\":\"Input 1\",\"on\":false\\}.*\"registers\":\\[.*\"value\":24\\.5\\}\\]"_s;
    // The MAC in colon, lower-case form names the same simulator, which is found through the
    // search. The text output then starts with the address that was found.
    QTest::newRow("status by MAC") << QStringList{u"status"_s, u"02:54:56:00:00:0a"_s}
                                   << u"^127\\.0\\.0\\.1:\\d+: 4 outputs"_s << u"\"device\":\\{\"host\":\"127.0.0.1\""_s;
    QTest::newRow("out on") << QStringList{u"out"_s, u"%D"_s, u"2"_s, u"on"_s} << u"^output 2 on\\n$"_s
                            << u"^\\{\"on\":true,\"output\":2\\}\\n$"_s;
    QTest::newRow("out all off") << QStringList{u"out"_s, u"%D"_s, u"all"_s, u"off"_s} << u"^all outputs off\\n$"_s
                                 << u"^\\{\"on\":false,\"output\":\"all\"\\}\\n$"_s;
    QTest::newRow("pwm") << QStringList{u"pwm"_s, u"%D"_s, u"1"_s, u"40"_s, u"--freq"_s, u"2000"_s}
                         << u"^pwm 1 duty 40 %, 2000 Hz\\n$"_s << u"^\\{\"duty\":40,\"freq\":2000,\"pwm\":1\\}\\n$"_s;
    // Output 3 is expected to have no tasks; tasksAddedListedAndRemoved uses only output 4.
    QTest::newRow("tasks") << QStringList{u"tasks"_s, u"%D"_s, u"3"_s} << u"^0 task\\(s\\) for output 3\\n$"_s
                           << u"^\\{\"output\":3,\"tasks\":\\[\\]\\}\\n$"_s;
    // This relies on every test that stores devices setting the list back to empty.
    QTest::newRow("devices") << QStringList{u"devices"_s} << u"^0 stored device\\(s\\)\\n$"_s
                             << u"^\\{\"devices\":\\[\\]\\}\\n$"_s;
}

void tst_CliProcess::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);
    QFETCH(QString, json);

    // Text mode first, then the same arguments with --json. The JSON run must give a non-empty
    // object before its pattern is tried.
    const CliResult asText = cli(arguments);
    QVERIFY2(asText.exitCode == 0, qPrintable(asText.err));
    QVERIFY2(QRegularExpression(text).match(asText.out).hasMatch(), qPrintable(asText.out));

    const CliResult asJson = cli(arguments + QStringList{u"--json"_s});
    QVERIFY2(asJson.exitCode == 0, qPrintable(asJson.err));
    QVERIFY2(!asJson.json().isEmpty(), qPrintable(asJson.out));
    QVERIFY2(QRegularExpression(json).match(asJson.out).hasMatch(), qPrintable(asJson.out));
}

void tst_CliProcess::tasksAddedListedAndRemoved()
{
    const CliResult added = cli({u"task-add"_s, u"%D"_s, u"4"_s, u"2026-12-14 22:00"_s, u"off"_s, u"--days"_s,
                                 u"mo,fr"_s, u"--json"_s});
    QVERIFY2(added.exitCode == 0, qPrintable(added.err));
    const QJsonObject task = added.json().value(u"task"_s).toObject();
    QCOMPARE(task.value(u"start"_s).toString(), u"2026-12-14 22:00"_s);
    QCOMPARE(task.value(u"action"_s).toString(), u"off"_s);
    QCOMPARE(task.value(u"channel"_s).toInt(), 4);
    QCOMPARE(task.value(u"repeat"_s).toString(), u"days"_s);
    QCOMPARE(task.value(u"days"_s).toArray(), QJsonArray({u"mo"_s, u"fr"_s}));
    // The id the device gave the first task; the delete uses it and its reply must name it.
    const int id = task.value(u"id"_s).toInt();

    const CliResult once = cli({u"task-add"_s, u"%D"_s, u"4"_s, u"2026-12-15 07:30"_s, u"toggle"_s});
    QVERIFY2(once.exitCode == 0, qPrintable(once.err));
    QVERIFY2(once.out.contains(u"2026-12-15 07:30  once  toggle output 4"_s), qPrintable(once.out));

    const CliResult listed = cli({u"tasks"_s, u"%D"_s, u"4"_s, u"--json"_s});
    const QJsonArray tasks = listed.json().value(u"tasks"_s).toArray();
    QCOMPARE(tasks.size(), 2);
    // The listing holds exactly the object the add reported, so the add's reply is the complete
    // task record.
    QCOMPARE(tasks.at(0).toObject(), task);

    const CliResult removed = cli({u"task-del"_s, u"%D"_s, u"4"_s, QString::number(id), u"--json"_s});
    QVERIFY2(removed.exitCode == 0, qPrintable(removed.err));
    QCOMPARE(removed.json().value(u"deleted"_s).toInt(), id);
    // The one-off toggle task is the one left.
    QCOMPARE(cli({u"tasks"_s, u"%D"_s, u"4"_s, u"--json"_s}).json().value(u"tasks"_s).toArray().size(), 1);

    // Gone now, and never a task of another output: the device is not asked.
    const CliResult again = cli({u"task-del"_s, u"%D"_s, u"4"_s, QString::number(id)});
    QCOMPARE(again.exitCode, 4);
    QVERIFY2(again.err.contains(u"output 4 has no task"_s), qPrintable(again.err));
}

void tst_CliProcess::storedDeviceByName()
{
    StoredDevice pump;
    pump.name = u"Cellar pump"_s;
    pump.macText = SimMAC;
    pump.host = u"0.0.0.0"_s;
    writeSettings({pump}, m_sim.tcpPort, m_sim.searchPort);

    const CliResult listed = cli({u"devices"_s, u"--json"_s});
    QCOMPARE(listed.json().value(u"devices"_s).toArray().at(0).toObject().value(u"name"_s).toString(),
             u"Cellar pump"_s);
    const CliResult switched = cli({u"out"_s, u"Cellar pump"_s, u"1"_s, u"toggle"_s, u"--json"_s});
    QVERIFY2(switched.exitCode == 0, qPrintable(switched.err));
    QCOMPARE(switched.json().value(u"output"_s).toInt(), 1);
    // Sets the stored list back to empty for the tests that follow.
    writeSettings({}, m_sim.tcpPort, m_sim.searchPort);
}

// The password is deciphered from program.ini as the window does.
void tst_CliProcess::storedPasswordIsUsed()
{
    // A second simulator with its own ports that wants the password pw1.
    DevSim guarded;
    QVERIFY(guarded.start({u"--password"_s, u"pw1"_s}));
    StoredDevice dev;
    dev.name = u"Gate"_s;
    dev.macText = SimMAC;
    dev.host = u"0.0.0.0"_s;
    dev.password = u"pw1"_s;
    // The settings now point at the guarded simulator's ports, so a search by the stored MAC
    // reaches it and not m_sim, which has the same MAC.
    writeSettings({dev}, guarded.tcpPort, guarded.searchPort);
    QFile stored(m_settings);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    // No line may end with the password in plain text after an equals sign.
    QVERIFY2(!stored.readAll().contains("=pw1"), "the password is stored enciphered");

    // No password is given, so success shows that the one stored for "Gate" was read and used.
    const CliResult byName = cli({u"status"_s, u"Gate"_s});
    QVERIFY2(byName.exitCode == 0, qPrintable(byName.err));
    // A password given on the command line wins over the stored one, and the device refuses it
    // with exit 3.
    const CliResult wrongGiven = cli({u"status"_s, u"Gate"_s, u"--password"_s, u"velto"_s});
    QCOMPARE(wrongGiven.exitCode, 3);
    // Points the settings back at m_sim and empties the list; guarded stops when it goes out of
    // scope.
    writeSettings({}, m_sim.tcpPort, m_sim.searchPort);
}

void tst_CliProcess::refusedPassword_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environmentPassword");

    // The same wrong password, once as an option and once in the environment. An empty
    // environmentPassword leaves the variable as the system environment has it.
    QTest::newRow("--password") << QStringList{u"--password"_s, u"nope"_s} << QString();
    QTest::newRow("TAVORIN_PASSWORD") << QStringList{} << u"nope"_s;
}

void tst_CliProcess::refusedPassword()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environmentPassword);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environmentPassword.isEmpty())
        environment.insert(u"TAVORIN_PASSWORD"_s, environmentPassword);
    // In JSON mode a failure still writes an object with exit and error to standard output, and
    // the message also goes to standard error.
    const CliResult result = cli(QStringList{u"status"_s, u"%D"_s, u"--json"_s} + arguments, environment);
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.err.contains(u"refused the password"_s), qPrintable(result.err));
    QCOMPARE(result.json().value(u"exit"_s).toInt(), 3);
    QVERIFY(result.json().value(u"error"_s).toString().contains(u"refused the password"_s));
}

void tst_CliProcess::silentDeviceTimesOut()
{
    DevSim silent;
    QVERIFY(silent.start({u"--silent"_s}));
    // The endpoint is built by hand, because %D would name m_sim.
    const CliResult result = cli({u"status"_s, u"127.0.0.1:%1"_s.arg(silent.tcpPort), u"--timeout"_s, u"600"_s});
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(u"did not answer within 600 ms"_s), qPrintable(result.err));
    // The bound holds: the process start and the link are all that comes on top.
    QVERIFY2(result.ms < 600 + 2000, qPrintable(QString::number(result.ms)));
}

void tst_CliProcess::unreachable_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // Port 1 on loopback is expected to have no listener, so connecting fails with exit 2.
    QTest::newRow("nothing listens") << QStringList{u"status"_s, u"127.0.0.1:1"_s} << 2 << u"cannot connect to 127.0.0.1:1"_s;
    // The last byte differs from SimMAC, so a 400 ms search gets no answer.
    QTest::newRow("MAC nobody has") << QStringList{u"status"_s, u"02-54-56-00-00-0B"_s, u"--timeout"_s, u"400"_s}
                                    << 2 << u"did not answer the search"_s;
    // Output 9 is beyond the 4 outputs the status rows show. The device refuses it, and the
    // program exits with 4.
    QTest::newRow("device refuses") << QStringList{u"out"_s, u"%D"_s, u"9"_s, u"on"_s} << 4
                                    << u"refused the request (code 02)"_s;
    // N and the action are missing, so the usage text is shown with exit 1.
    QTest::newRow("usage") << QStringList{u"out"_s, u"%D"_s} << 1 << u"usage: tavorin-cli out"_s;
    QTest::newRow("unknown name") << QStringList{u"status"_s, u"no such pump"_s} << 1 << u"neither a MAC"_s;
}

void tst_CliProcess::unreachable()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // In each of these cases standard output must stay empty and only standard error carries the
    // message.
    const CliResult result = cli(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(result.out.isEmpty());
}

QTEST_GUILESS_MAIN(tst_CliProcess)
#include "tst_cli_process.moc"
