// tavorin-devsim's command line, and one run of the program itself on
// 127.0.0.1 with ports the system chooses, ended by SIGTERM.

#include "Framing.h"
#include "SimCommandLine.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Turns C string literals into a QStringList, decoding each one as UTF-8, so that argument lists
// and expected texts can be written inline.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

} // namespace

// Holds what one plans() row expects: the endpoint and the name of each planned device, in plan
// order. Both are compared as whole lists, so the count and the order both matter.
struct Expected {
    QStringList endpoints; // "address:port" per device
    QStringList names;
};
// Registering the struct as a metatype lets QTest::addColumn and QFETCH carry it as a data column.
Q_DECLARE_METATYPE(Expected)

class tst_SimCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void plans_data();
    void plans();
    void fullSandbox();
    void deviceSettings();
    void perDevicePasswords_data();
    void perDevicePasswords();
    void errors_data();
    void errors();
    void programServesAndQuitsOnSigterm();
};

void tst_SimCommandLine::plans_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Expected>("expected");

    // With no options the plan holds a single loopback device on port 8899 that carries the
    // default name.
    QTest::newRow("defaults") << QStringList{} << Expected{texts({"127.0.0.1:8899"}), texts({"Tavorin Sim"})};
    // Each comma-separated address becomes one device, and all of them share the --tcp-port.
    // Devices after the first get the name with " 2", " 3" and so on added.
    QTest::newRow("addresses") << texts({"--addr", "10.77.0.5,10.77.0.6", "--tcp-port", "9000"})
                               << Expected{texts({"10.77.0.5:9000", "10.77.0.6:9000"}), texts({"Tavorin Sim", "Tavorin Sim 2"})};
    // The range counts both of its ends, so 21000-21002 gives three devices. All of them sit on
    // the default address and are named from --name.
    QTest::newRow("port range") << texts({"--ports", "21000-21002", "--name", "Bench"})
                                << Expected{texts({"127.0.0.1:21000", "127.0.0.1:21001", "127.0.0.1:21002"}),
                                            texts({"Bench", "Bench 2", "Bench 3"})};
    // --count puts devices on consecutive sandbox addresses, starting at the second host and
    // keeping the default port. The first host is left out because fullSandbox shows it belongs to
    // the client.
    QTest::newRow("sandbox count") << texts({"--count", "3"})
                                   << Expected{texts({"10.77.0.2:8899", "10.77.0.3:8899", "10.77.0.4:8899"}),
                                               texts({"Tavorin Sim", "Tavorin Sim 2", "Tavorin Sim 3"})};
}

void tst_SimCommandLine::plans()
{
    QFETCH(QStringList, arguments);
    QFETCH(Expected, expected);

    SimCommandLine commandLine;
    // Each parse call gets a program name first, as argv[0] would, so the options start at the
    // second entry.
    QCOMPARE(commandLine.parse(texts({"tavorin-devsim"}) + arguments), SimCommandLine::Outcome::Run);
    QStringList endpoints, names;
    for (const SimDeviceConfig &device : commandLine.plan().devices) {
        // Endpoints are rebuilt as "address:port" text so they can be compared with the strings in
        // Expected.
        endpoints << device.address.toString() + u':' + QString::number(device.tcpPort);
        names << device.name;
    }
    QCOMPARE(endpoints, expected.endpoints);
    QCOMPARE(names, expected.names);
}

void tst_SimCommandLine::fullSandbox()
{
    // Every host address of 10.77.0.0/22 but the client's, across the /24 borders.
    SimCommandLine commandLine;
    // A /22 holds 1024 addresses. Leaving out the network address, the broadcast address and the
    // client's address gives 1021, which is the largest count the errors rows accept.
    QCOMPARE(commandLine.parse(texts({"tavorin-devsim", "--count", "1021"})), SimCommandLine::Outcome::Run);
    QSet<QString> addresses;
    for (const SimDeviceConfig &device : commandLine.plan().devices)
        addresses.insert(device.address.toString());
    // A set size of 1021 shows that no address was handed out twice.
    QCOMPARE(addresses.size(), 1021);
    // The samples include a .255 and a .0 inside the range. This shows the /24 borders are crossed
    // instead of being skipped as if each /24 stood alone.
    for (const char *address : {"10.77.0.2", "10.77.0.255", "10.77.1.0", "10.77.3.254"})
        QVERIFY2(addresses.contains(QString::fromLatin1(address)), address);
    QVERIFY(!addresses.contains(u"10.77.0.1"_s));
}

void tst_SimCommandLine::perDevicePasswords_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("passwords");
    // Devices past the end of the list get the default password, which here happens to equal the
    // first entry. The next row shows that the list is not repeated.
    QTest::newRow("list shorter than the devices")
        << texts({"--count", "3", "--passwords", "velto,velto2"}) << texts({"velto", "velto2", "velto"});
    // There is one listed password and there are three devices. The second and third devices take
    // --password, so the list only overrides from the front.
    QTest::newRow("rest keep --password")
        << texts({"--ports", "21000-21002", "--password", "abc", "--passwords", "x"}) << texts({"x", "abc", "abc"});
}

void tst_SimCommandLine::perDevicePasswords()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, passwords);
    SimCommandLine commandLine;
    QCOMPARE(commandLine.parse(texts({"tavorin-devsim"}) + arguments), SimCommandLine::Outcome::Run);
    QStringList got;
    for (const SimDeviceConfig &device : commandLine.plan().devices)
        got << device.password;
    QCOMPARE(got, passwords);
}

void tst_SimCommandLine::deviceSettings()
{
    SimCommandLine commandLine;
    // Each per-device option is given a value other than its default. Two devices are planned so
    // that the second one shows the options also apply past the first device.
    const QStringList arguments = texts({"tavorin-devsim", "--type", "2", "--ctrl-byte", "0x04", "--mac", "0a:1b:2c:3d:4e:ff",
                                "--password", "abc", "--outputs", "8", "--inputs", "0", "--pwm", "1", "--registers",
                                "3", "--infrared", "0", "--task-capacity", "2", "--close-after", "500",
                                "--refuse-password", "--hold-after-no", "--split", "--junk", "4", "--silent", "--drop-every", "3",
                                "--study-delay", "100", "--change-interval", "0", "--search-port", "21901",
                                "--router-port", "21902", "--verbose", "--ports", "21000-21001"});
    QCOMPARE(commandLine.parse(arguments), SimCommandLine::Outcome::Run);
    const SimPlan &plan = commandLine.plan();
    QCOMPARE(plan.searchPort, 21901);
    QCOMPARE(plan.routerPort, 21902);
    QVERIFY(plan.verbose);
    QCOMPARE(plan.devices.size(), 2);
    const SimDeviceConfig &second = plan.devices.at(1);
    // The second device's MAC is the given MAC plus one, with the carry from ff going into the
    // fifth byte, so 4e:ff becomes 4f:00.
    QCOMPARE(second.mac, (MacBytes{0x0A, 0x1B, 0x2C, 0x3D, 0x4F, 0x00}));
    QCOMPARE(second.type, quint8(2));
    QCOMPARE(second.ctrlByte, quint8(0x04));
    QCOMPARE(second.password, QStringLiteral("abc"));
    // The counts are gathered into lists so that one comparison covers all of them and a mismatch
    // prints every value.
    QCOMPARE((QList<int>{second.outputs, second.inputs, second.pwm, second.registers, second.infrared,
                         second.taskCapacity}),
             (QList<int>{8, 0, 1, 3, 0, 2}));
    QCOMPARE((QList<int>{second.closeAfterMs, second.junkPrefix, second.dropEvery, second.studyDelayMs,
                         second.changeIntervalMs}),
             (QList<int>{500, 4, 3, 100, 0}));
    // Each option given without a value turns on a flag in the device config.
    QVERIFY(second.refusePassword && second.holdAfterRefusal && second.splitReplies && second.silent);
}

void tst_SimCommandLine::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // Qt builds the broadcast address, and that address falls outside both permitted ranges.
    const QString broadcast = QHostAddress(QHostAddress::Broadcast).toString();
    QTest::newRow("address off the sandbox") << QStringList{u"--addr"_s, broadcast} << u"only loopback and 10.77.0.0/22"_s;
    // This is the first address past the end of the /22, and it is rejected with the same message
    // as any other outside address.
    QTest::newRow("address past the sandbox") << texts({"--addr", "10.77.4.1"}) << u"only loopback"_s;
    QTest::newRow("not an address") << texts({"--addr", "device.local"}) << u"only loopback"_s;
    // An explicit address list and --count cannot both choose the addresses.
    QTest::newRow("addr and count") << texts({"--addr", "10.77.0.2", "--count", "2"}) << u"exclude each other"_s;
    QTest::newRow("count too large") << texts({"--count", "1022"}) << u"--count wants a number from 1 to 1021"_s;
    // --ports spreads devices over the ports of a single address, so two addresses are refused.
    QTest::newRow("ports with two addresses") << texts({"--addr", "127.0.0.1,10.77.0.2", "--ports", "1-2"})
                                              << u"exactly one address"_s;
    QTest::newRow("ports reversed") << texts({"--ports", "21005-21000"}) << u"--ports wants P-Q"_s;
    QTest::newRow("ports not a range") << texts({"--ports", "21000"}) << u"--ports wants P-Q"_s;
    QTest::newRow("short MAC") << texts({"--mac", "AA-BB"}) << u"--mac wants six"_s;
    QTest::newRow("too many outputs") << texts({"--outputs", "65"}) << u"--outputs wants a number from 0 to 64"_s;
    QTest::newRow("not a number") << texts({"--junk", "lots"}) << u"--junk wants a number"_s;
    QTest::newRow("drop every 0") << texts({"--drop-every", "0"}) << u"--drop-every wants a number from 1"_s;
    QTest::newRow("unknown option") << texts({"--fast"}) << u"Unknown option"_s;
    // A positional argument is not accepted, and the error message names it.
    QTest::newRow("stray argument") << texts({"now"}) << u"unexpected argument: now"_s;
}

void tst_SimCommandLine::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    SimCommandLine commandLine;
    QCOMPARE(commandLine.parse(texts({"tavorin-devsim"}) + arguments), SimCommandLine::Outcome::Error);
    // The message only has to contain the row's text. If it does not, the full error text is
    // printed.
    QVERIFY2(commandLine.errorText().contains(message), qPrintable(commandLine.errorText()));
}

void tst_SimCommandLine::programServesAndQuitsOnSigterm()
{
    QProcess program;
    // Port 0 lets the system choose free ports. TAVORIN_DEVSIM_PATH is a macro that holds the
    // program's path.
    program.start(QStringLiteral(TAVORIN_DEVSIM_PATH),
                  texts({"--tcp-port", "0", "--search-port", "0", "--router-port", "0", "--change-interval", "0"}));
    QVERIFY(program.waitForStarted());
    // The program prints the TCP endpoint it serves on, and the capture group reads back the port
    // the system assigned.
    static const QRegularExpression served(QStringLiteral("on TCP 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch match;
    QByteArray output;
    // Standard output can arrive in pieces, so it is added up and matched again on each poll.
    // Polling runs for up to five seconds, until both the router-join line and the TCP line have
    // appeared.
    QVERIFY(QTest::qWaitFor([&] {
        output += program.readAllStandardOutput();
        match = served.match(QString::fromUtf8(output));
        return output.contains("router join on UDP port") && match.hasMatch();
    }, 5000));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(match.captured(1).toUInt()));
    // The password line ends in CR LF, and the framed request follows it in the same write. The
    // single byte 7E is the request whose reply starts with FE, the IO counts.
    socket.write("velto\r\n" + Framing::packRequest(QByteArray(1, '\x7E')));
    QByteArray received;
    // The password is answered with "OK", followed by the framed counts of a default device. These
    // match the io counts row of the device tests, except that row's infrared count includes one
    // added slot.
    const QByteArray expected = "OK" + Framing::packReply(QByteArray::fromHex("FE0404020402"));
    // Bytes are collected until at least as many as expected have arrived. Comparing afterwards
    // also catches extra bytes that came in the same read.
    QVERIFY(QTest::qWaitFor([&] {
        received += socket.readAll();
        return received.size() >= expected.size();
    }, 5000));
    QCOMPARE(received, expected);

    ::kill(pid_t(program.processId()), SIGTERM);
    // After the SIGTERM sent above, the program must end by itself within five seconds, with a
    // normal exit and exit code 0.
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_SimCommandLine)
#include "tst_simcommandline.moc"
