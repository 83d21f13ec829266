// tavorin-gateway's Modbus TCP side, driven by mbpoll (an outside client)
// against tavorin-devsim on 127.0.0.1: every object type read and written,
// the exception codes, and a write answered only once the device has it.

#include "GatewayTestProcess.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// Starts one simulator and one gateway with MQTT turned off, once for the whole test case, and
// every slot works against that single device: mbpoll talks to the gateway's Modbus side, and
// tavorin-cli reads the simulator directly. Slots run in their declared order and each sees what
// earlier ones left, so unavailableDevice, which stops the simulator, has to stay last.
class tst_GatewayModbus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsAndWrites_data();
    void readsAndWrites();
    void exceptions_data();
    void exceptions();
    void unavailableDevice();

private:
    // What one mbpoll run ended with; the slots read a nonzero exitCode as a refused request.
    struct Result {
        int exitCode = -1;
        QString said; // standard output and error
    };
    // mbpoll against the gateway; `arguments` after the common ones.
    Result mbpoll(const QStringList &arguments);
    // Reads the simulator's own status through tavorin-cli rather than through the gateway, so it
    // shows what the device really holds; the cli keeps its settings file in m_dir.
    QString deviceStatus();

    QTemporaryDir m_dir;
    // Picked by freeTcpPort before the gateway starts and written into its configuration as the
    // Modbus listen address.
    quint16 m_modbusPort = 0;
    // The port the simulator reports after being told to bind port 0.
    quint16 m_simPort = 0;
    // Declared before m_gateway, so it is destroyed after it: the destructors stop the gateway
    // first, then the simulator.
    TestProcess m_sim{u"tavorin-devsim"_s};
    TestProcess m_gateway{u"tavorin-gateway"_s};
};

void tst_GatewayModbus::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Port 0 everywhere lets the simulator pick its own ports; the change interval is 0 because
    // the discrete inputs row expects all four inputs to stay off.
    m_sim.start(QStringLiteral(TAVORIN_DEVSIM), {u"--tcp-port"_s, u"0"_s, u"--search-port"_s, u"0"_s,
                                                 u"--router-port"_s, u"0"_s, u"--change-interval"_s, u"0"_s});
    // Group 1 is the port the simulator actually bound, needed both in the gateway's configuration
    // and by tavorin-cli.
    const QRegularExpressionMatch m = m_sim.waitFor(u"TCP 127\\.0\\.0\\.1:(\\d+)"_s);
    QVERIFY(m.hasMatch());
    m_simPort = m.captured(1).toUShort();
    m_modbusPort = freeTcpPort();
    const QString path = m_dir.filePath(u"gateway.conf"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // unit=1 matches the -a 1 that mbpoll() adds by default; the unknown unit row asks for unit 9,
    // which no section has.
    file.write(u"[mqtt]\nenabled=false\n[modbus]\nlisten=127.0.0.1:%1\n[gateway]\nreconnect_max_ms=500\n"
               "[device1]\naddress=127.0.0.1:%2\nunit=1\n"_s.arg(m_modbusPort).arg(m_simPort).toUtf8());
    file.close();
    m_gateway.start(QStringLiteral(TAVORIN_GATEWAY), {u"--config"_s, path});
    // The gateway logs the device online before it can answer reads, hence the polling below.
    QVERIFY(m_gateway.waitFor(u"127\\.0\\.0\\.1:%1 online"_s.arg(m_simPort)).hasMatch());
    // Available once the first full read is done.
    QElapsedTimer clock;
    clock.start();
    // The loop fails nothing by itself: if coil reads still fail after 5 seconds, the checks of
    // the first slot fail instead.
    while (mbpoll({u"-t"_s, u"0"_s, u"-r"_s, u"1"_s}).exitCode != 0 && clock.elapsed() < 5000)
        QTest::qWait(50);
}

tst_GatewayModbus::Result tst_GatewayModbus::mbpoll(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // -1 makes mbpoll poll once and exit, so the waitForFinished below returns.
    const QStringList common{u"-m"_s, u"tcp"_s, u"-p"_s, QString::number(m_modbusPort), u"-1"_s, u"-q"_s, u"-o"_s, u"2"_s};
    // The address goes before the values to write.
    QStringList args = arguments;
    // Only the first "--" becomes the host; with none, the host goes last and nothing is written.
    const qsizetype valuesAt = args.indexOf(u"--"_s);
    if (valuesAt >= 0)
        args.replace(valuesAt, u"127.0.0.1"_s);
    else
        args << u"127.0.0.1"_s;
    // A caller that gives its own -a keeps it, as the unknown unit row does with -a 9.
    if (!args.contains(u"-a"_s))
        args = QStringList{u"-a"_s, u"1"_s} + args;
    process.start(u"mbpoll"_s, common + args);
    process.waitForFinished(10000);
    // Channels are merged, so an exception text mbpoll prints on standard error is in said too.
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

QString tst_GatewayModbus::deviceStatus()
{
    QProcess cli;
    cli.start(QStringLiteral(TAVORIN_CLI), {u"status"_s, u"127.0.0.1:%1"_s.arg(m_simPort), u"--json"_s, u"--settings"_s,
                                            m_dir.filePath(u"program.ini"_s)});
    cli.waitForFinished(10000);
    return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

// Rows share one device and run in order, so each read shows what earlier rows left. Holding
// registers come two per PWM channel, duty then frequency: "duty and frequency" writes references
// 3 and 4 (channel 2) and its read still shows channel 1's 0 and 1000; "one duty" then sets
// reference 1 to 75 while channel 1's frequency stays 1000.
void tst_GatewayModbus::readsAndWrites_data()
{
    QTest::addColumn<QStringList>("write");   // mbpoll arguments, "--" before the values
    QTest::addColumn<QStringList>("read");
    QTest::addColumn<QString>("said");        // a pattern of what the read says
    QTest::addColumn<QString>("device");      // a pattern of the device's own status afterwards

    // mbpoll counts references from 1: -r 1 is address 0.
    QTest::newRow("coil") << QStringList{u"-t"_s, u"0"_s, u"-r"_s, u"2"_s, u"--"_s, u"1"_s}
                          << QStringList{u"-t"_s, u"0"_s, u"-r"_s, u"1"_s, u"-c"_s, u"4"_s}
                          << u"\\[1\\]:\\s+0\\s+\\[2\\]:\\s+1\\s+\\[3\\]:\\s+0\\s+\\[4\\]:\\s+0"_s
                          << u"\\{\"n\":2,\"name\":\"Output 2\",\"on\":true\\}"_s;
    // Several values write consecutive coils from reference 1: 1, 0, 1, 1 turns off the output 2
    // that the row before turned on; the device pattern checks the first three outputs only.
    QTest::newRow("coils") << QStringList{u"-t"_s, u"0"_s, u"-r"_s, u"1"_s, u"--"_s, u"1"_s, u"0"_s, u"1"_s, u"1"_s}
                           << QStringList{u"-t"_s, u"0"_s, u"-r"_s, u"1"_s, u"-c"_s, u"4"_s}
                           << u"\\[1\\]:\\s+1\\s+\\[2\\]:\\s+0\\s+\\[3\\]:\\s+1\\s+\\[4\\]:\\s+1"_s
                           << u"\"outputs\":\\[\\{[^}]*\"on\":true\\},\\{[^}]*\"on\":false\\},\\{[^}]*\"on\":true\\}"_s;
    QTest::newRow("duty and frequency") << QStringList{u"-t"_s, u"4"_s, u"-r"_s, u"3"_s, u"--"_s, u"30"_s, u"1500"_s}
                                        << QStringList{u"-t"_s, u"4"_s, u"-r"_s, u"1"_s, u"-c"_s, u"4"_s}
                                        << u"\\[1\\]:\\s+0\\s+\\[2\\]:\\s+1000\\s+\\[3\\]:\\s+30\\s+\\[4\\]:\\s+1500"_s
                                        << u"\\{\"duty\":30,\"freq\":1500,\"n\":2"_s;
    QTest::newRow("one duty") << QStringList{u"-t"_s, u"4"_s, u"-r"_s, u"1"_s, u"--"_s, u"75"_s}
                              << QStringList{u"-t"_s, u"4"_s, u"-r"_s, u"1"_s}
                              << u"\\[1\\]:\\s+75\\s"_s << u"\\{\"duty\":75,\"freq\":1000,\"n\":1"_s;
    // An empty write list makes readsAndWrites go straight to the read; discrete inputs and input
    // registers are read-only.
    QTest::newRow("discrete inputs") << QStringList() << QStringList{u"-t"_s, u"1"_s, u"-r"_s, u"1"_s, u"-c"_s, u"4"_s}
                                     << u"\\[1\\]:\\s+0\\s+\\[2\\]:\\s+0\\s+\\[3\\]:\\s+0\\s+\\[4\\]:\\s+0"_s
                                     << u"\"inputs\":\\[(\\{[^}]*\"on\":false\\},?){4}\\]"_s;
    // The simulator's registers are 20, 21.5, 23 and 24.5: value x 10.
    QTest::newRow("input registers") << QStringList() << QStringList{u"-t"_s, u"3"_s, u"-r"_s, u"1"_s, u"-c"_s, u"4"_s}
                                     << u"\\[1\\]:\\s+200\\s+\\[2\\]:\\s+215\\s+\\[3\\]:\\s+230\\s+\\[4\\]:\\s+245"_s
                                     << u"\"value\":24\\.5"_s;
}

// A write returns once the device has it: the device's own status already
// shows it, and a read right after gives it back.
void tst_GatewayModbus::readsAndWrites()
{
    QFETCH(QStringList, write);
    QFETCH(QStringList, read);
    QFETCH(QString, said);
    QFETCH(QString, device);
    if (!write.isEmpty()) {
        const Result written = mbpoll(write);
        QVERIFY2(written.exitCode == 0 && written.said.contains(u"Written"_s), qPrintable(written.said));
        // Read straight after mbpoll returns, with no wait or retry, so a match shows the gateway
        // answered only once the device had the value.
        const QString status = deviceStatus();
        QVERIFY2(QRegularExpression(device).match(status).hasMatch(), qPrintable(status));
    }
    // The read goes through the gateway again, whether or not the row wrote anything.
    const Result got = mbpoll(read);
    QCOMPARE(got.exitCode, 0);
    QVERIFY2(QRegularExpression(said).match(got.said).hasMatch(), qPrintable(got.said));
}

// References count from 1, addresses from 0. "no coil 5" is address 4, past the four coils; "coils
// past the end" covers addresses 2 to 4; "write coil 9" is address 8, which the log names as coil
// 8 (+1); "no PWM 3" is holding register 4, the duty of a third channel at two registers per
// channel.
void tst_GatewayModbus::exceptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");     // mbpoll's words for the exception
    QTest::addColumn<QString>("logged");   // the gateway's one line

    QTest::newRow("no coil 5") << QStringList{u"-t"_s, u"0"_s, u"-r"_s, u"5"_s} << u"Illegal data address"_s
                               << u"unit 1 function 1: .* \\(exception 2\\)"_s;
    QTest::newRow("coils past the end") << QStringList{u"-t"_s, u"0"_s, u"-r"_s, u"3"_s, u"-c"_s, u"3"_s}
                                        << u"Illegal data address"_s << u"function 1: .*exception 2"_s;
    QTest::newRow("write coil 9") << QStringList{u"-t"_s, u"0"_s, u"-r"_s, u"9"_s, u"--"_s, u"1"_s}
                                  << u"Illegal data address"_s << u"coil 8 \\(\\+1\\): the device has no such output"_s;
    QTest::newRow("no input register 5") << QStringList{u"-t"_s, u"3"_s, u"-r"_s, u"5"_s} << u"Illegal data address"_s
                                         << u"function 4: .*exception 2"_s;
    QTest::newRow("no PWM 3") << QStringList{u"-t"_s, u"4"_s, u"-r"_s, u"5"_s, u"--"_s, u"10"_s}
                              << u"Illegal data address"_s << u"no such PWM channel \\(exception 2\\)"_s;
    // Duty and frequency sit at addresses that exist, so 101 and 100 fail as bad values, not bad
    // addresses.
    QTest::newRow("duty 101") << QStringList{u"-t"_s, u"4"_s, u"-r"_s, u"1"_s, u"--"_s, u"101"_s}
                              << u"Illegal data value"_s << u"holding register 0: 101 is out of range"_s;
    QTest::newRow("frequency 100") << QStringList{u"-t"_s, u"4"_s, u"-r"_s, u"2"_s, u"--"_s, u"100"_s}
                                   << u"Illegal data value"_s << u"holding register 1: 100 is out of range"_s;
    // mbpoll() keeps this -a 9, and since no section has unit 9 the gateway refuses the path
    // rather than the address.
    QTest::newRow("unknown unit") << QStringList{u"-a"_s, u"9"_s, u"-t"_s, u"0"_s, u"-r"_s, u"1"_s}
                                  << u"Gateway path unavailable"_s << u"unit 9 .*no device has this unit id"_s;
}

// A bad request is refused with the matching exception and one log line,
// and changes nothing on the device.
void tst_GatewayModbus::exceptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    QFETCH(QString, logged);
    // Taken before the request so the comparison below shows the refusal changed nothing.
    const QString before = deviceStatus();
    // Earlier log lines are skipped, so the logged pattern must come from this request.
    m_gateway.skipSaid();
    const Result result = mbpoll(arguments);
    QVERIFY(result.exitCode != 0);
    QVERIFY2(result.said.contains(said), qPrintable(result.said));
    QVERIFY(m_gateway.waitFor(logged, 5000).hasMatch());
    QCOMPARE(deviceStatus(), before);
    // A refused request must not stop the gateway.
    QVERIFY(m_gateway.isRunning());
}

// The simulator stays stopped; no slot declared after this one needs it.
void tst_GatewayModbus::unavailableDevice()
{
    m_sim.stop();
    // Which of the two lines appears depends on whether the gateway sees the link close or fails
    // to reconnect.
    QVERIFY(m_gateway.waitFor(u"closed the link|cannot be reached"_s, 5000).hasMatch());
    const Result result = mbpoll({u"-t"_s, u"0"_s, u"-r"_s, u"1"_s, u"--"_s, u"1"_s});
    QVERIFY(result.exitCode != 0);
    // This is how mbpoll words the gateway's answer for a device it cannot reach.
    QVERIFY2(result.said.contains(u"Target device failed to respond"_s), qPrintable(result.said));
    QVERIFY(m_gateway.isRunning());
}

QTEST_GUILESS_MAIN(tst_GatewayModbus)
#include "tst_gateway_modbus.moc"
