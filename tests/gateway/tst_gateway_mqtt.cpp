// tavorin-gateway as a process between a real mosquitto broker and
// tavorin-devsim devices on 127.0.0.1, seen by mosquitto_sub and driven by
// mosquitto_pub: discovery, commands, input changes, bad input,
// availability on device loss, broker restart, removal and a killed gateway.

#include "GatewayTestProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Given both to simulator A and to the gateway's [deviceA] section; IdA is the same digits
// lowercased without dashes, the id that device A's topics and unique ids are expected under.
const QString MacA = u"02-54-56-00-00-0B"_s;
const QString IdA = u"02545600000b"_s;
// Section [b] in startGateway has no mac, and the slots expect device B's topics under the
// section's name.
const QString IdB = u"b"_s;

} // namespace

// Starts one broker, two simulators, the gateway and a subscriber to every topic once, and its
// slots share them in declared order, each leaving state for the next: commands set outputs,
// brokerRestart restarts the broker and subscriber, removedDeviceLeavesHomeAssistant restarts the
// gateway without device B, and killedGatewayLeavesItsWill leaves no gateway running, so
// tlsAndPassword starts its own broker and gateways.
class tst_GatewayMqtt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void discoveryMessages();
    void commandsReachTheDevice_data();
    void commandsReachTheDevice();
    void badInputIsIgnored_data();
    void badInputIsIgnored();
    void polledChangesArePublished();
    void deviceLossAndReturn();
    void silentDeviceIsUnavailable();
    void brokerRestart();
    void removedDeviceLeavesHomeAssistant();
    void killedGatewayLeavesItsWill();
    void tlsAndPassword();

private:
    void startBroker();
    void startSim(TestProcess &sim, quint16 &port, const QStringList &extra);
    void startGateway(bool withB);
    void startSubscriber();
    void publish(const QString &topic, const QString &payload);
    // The device's status as tavorin-cli reports it (compact JSON).
    QString deviceStatus();
    // The retained messages a new subscriber gets at once, sorted.
    QStringList retained(const QString &pattern);
    // Whether they soon are as `wanted` says.
    bool retainedSoon(const QString &pattern, const std::function<bool(const QStringList &)> &wanted);

    // Holds every generated file: broker and gateway configurations, the cli's settings, and the
    // TLS keys, certificates and password file.
    QTemporaryDir m_dir;
    // Chosen once, so a broker started again by brokerRestart listens where the running gateway's
    // configuration points.
    quint16 m_brokerPort = 0;
    // Zero until startSim fills in the bound port; a restart passes the same number back.
    quint16 m_portA = 0;
    quint16 m_portB = 0;
    // Members are destroyed in reverse order, so the destructors stop the subscriber first and the
    // broker last.
    TestProcess m_broker{u"mosquitto"_s};
    TestProcess m_simA{u"device A"_s};
    TestProcess m_simB{u"device B"_s};
    TestProcess m_gateway{u"tavorin-gateway"_s};
    TestProcess m_sub{u"mosquitto_sub"_s};
};

// The subscriber starts before the gateway so it sees the gateway's messages from the first one;
// device B gets a nonzero change interval because polledChangesArePublished waits for its inputs
// to change.
void tst_GatewayMqtt::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_brokerPort = freeTcpPort();
    startBroker();
    startSim(m_simA, m_portA, {u"--change-interval"_s, u"0"_s, u"--mac"_s, MacA});
    startSim(m_simB, m_portB, {u"--change-interval"_s, u"300"_s, u"--mac"_s, u"02-54-56-00-00-0C"_s});
    startSubscriber();
    startGateway(true);
    // retained() sorts its lines: device A's id, starting with a digit, sorts before b, and
    // tavorin/b/ before tavorin/bridge/ since '/' comes before 'r', which gives this order.
    QVERIFY(retainedSoon(u"tavorin/+/availability"_s, [](const QStringList &said) {
        return said == QStringList{u"tavorin/%1/availability online"_s.arg(IdA), u"tavorin/%1/availability online"_s.arg(IdB),
                                   u"tavorin/bridge/availability online"_s};
    }));
}

// Truncate lets brokerRestart write the file again; persistence false makes a restarted broker
// start without any retained message, the loss brokerRestart tests.
void tst_GatewayMqtt::startBroker()
{
    const QString config = m_dir.filePath(u"mosquitto.conf"_s);
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(u"listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n"_s.arg(m_brokerPort).toUtf8());
    file.close();
    m_broker.start(u"mosquitto"_s, {u"-c"_s, config});
    // start() cleared the earlier run's output, so after a restart this matches the new broker's
    // line, not the old one.
    QVERIFY(m_broker.waitFor(u"running"_s).hasMatch());
}

// The first call passes port 0 and lets the simulator choose; deviceLossAndReturn passes the bound
// port back so the address in the gateway's configuration still reaches the new process.
void tst_GatewayMqtt::startSim(TestProcess &sim, quint16 &port, const QStringList &extra)
{
    sim.start(QStringLiteral(TAVORIN_DEVSIM), QStringList{u"--tcp-port"_s, QString::number(port), u"--search-port"_s,
                                                          u"0"_s, u"--router-port"_s, u"0"_s} + extra);
    const QRegularExpressionMatch m = sim.waitFor(u"TCP 127\\.0\\.0\\.1:(\\d+)"_s);
    QVERIFY(m.hasMatch());
    port = m.captured(1).toUShort();
}

// The same file is overwritten on each start, so removedDeviceLeavesHomeAssistant's restart
// without device B really drops its section.
void tst_GatewayMqtt::startGateway(bool withB)
{
    QString config = u"[mqtt]\nhost=127.0.0.1\nport=%1\n"
                     "[gateway]\ninterval_ms=200\nreconnect_max_ms=1000\n"
                     "[deviceA]\naddress=127.0.0.1:%2\nmac=%3\n"_s.arg(m_brokerPort).arg(m_portA).arg(MacA);
    if (withB)
        config += u"[b]\naddress=127.0.0.1:%1\npassword=velto\n"_s.arg(m_portB);
    const QString path = m_dir.filePath(u"gateway.conf"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(config.toUtf8());
    file.close();
    m_gateway.start(QStringLiteral(TAVORIN_GATEWAY), {u"--config"_s, path});
    // Only the broker connection is awaited; devices come online later, and callers wait for that
    // themselves.
    QVERIFY(m_gateway.waitFor(u"connected to 127\\.0\\.0\\.1:%1"_s.arg(m_brokerPort)).hasMatch());
}

void tst_GatewayMqtt::startSubscriber()
{
    // -v prints each message as "topic payload" on one line, the form every ^topic payload$
    // pattern in the slots matches.
    m_sub.start(u"mosquitto_sub"_s, {u"-p"_s, QString::number(m_brokerPort), u"-v"_s, u"-t"_s, u"#"_s});
    // The subscriber says nothing until a message comes: a retained one
    // reaches it whenever it subscribes.
    QCOMPARE(QProcess::execute(u"mosquitto_pub"_s, {u"-p"_s, QString::number(m_brokerPort), u"-t"_s, u"test/hello"_s,
                                                     u"-m"_s, u"1"_s, u"-r"_s}),
             0);
    // Seeing the retained message shows the subscription is in place, so nothing the gateway
    // publishes next is missed.
    QVERIFY(m_sub.waitFor(u"^test/hello 1$"_s).hasMatch());
}

// Not retained; returns after mosquitto_pub has exited, and fails the slot unless its code is 0.
void tst_GatewayMqtt::publish(const QString &topic, const QString &payload)
{
    const int code = QProcess::execute(u"mosquitto_pub"_s, {u"-p"_s, QString::number(m_brokerPort), u"-t"_s, topic,
                                                             u"-m"_s, payload});
    QCOMPARE(code, 0);
}

// A tool run to its end without its chatter; its exit code.
static int runQuietly(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) ? process.exitCode() : -1;
}

// Reads simulator A directly, not through the gateway, so it shows what the device really holds.
QString tst_GatewayMqtt::deviceStatus()
{
    QProcess cli;
    cli.start(QStringLiteral(TAVORIN_CLI), {u"status"_s, u"127.0.0.1:%1"_s.arg(m_portA), u"--json"_s, u"--settings"_s,
                                            m_dir.filePath(u"program.ini"_s)});
    cli.waitForFinished(10000);
    return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

// --retained-only takes just the retained messages and -W 1 ends the subscriber after one second,
// so each call lasts about that long; sorting makes the list independent of arrival order.
QStringList tst_GatewayMqtt::retained(const QString &pattern)
{
    QProcess sub;
    sub.start(u"mosquitto_sub"_s, {u"-p"_s, QString::number(m_brokerPort), u"-v"_s, u"-t"_s, pattern,
                                   u"--retained-only"_s, u"-W"_s, u"1"_s});
    sub.waitForFinished(5000);
    QStringList said = QString::fromUtf8(sub.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    said.sort();
    return said;
}

// Each try takes about a second, so the 10-second limit gives roughly ten tries; the last list is
// logged when none matches.
bool tst_GatewayMqtt::retainedSoon(const QString &pattern, const std::function<bool(const QStringList &)> &wanted)
{
    QElapsedTimer clock;
    clock.start();
    QStringList said;
    while (clock.elapsed() < 10000) {
        said = retained(pattern);
        if (wanted(said))
            return true;
    }
    qWarning() << pattern << "kept:" << said;
    return false;
}

// Every discovery message carries what Home Assistant requires of its
// component, names topics the gateway serves, and has its own unique id.
void tst_GatewayMqtt::discoveryMessages()
{
    const QStringList lines = retained(u"homeassistant/#"_s);
    const QStringList required = {u"name"_s, u"unique_id"_s, u"availability"_s, u"device"_s};
    const QHash<QString, QStringList> requiredOf = {
        {u"switch"_s, {u"command_topic"_s, u"state_topic"_s, u"payload_on"_s, u"payload_off"_s}},
        {u"binary_sensor"_s, {u"state_topic"_s, u"payload_on"_s, u"payload_off"_s}},
        {u"number"_s, {u"command_topic"_s, u"state_topic"_s, u"min"_s, u"max"_s}},
        {u"sensor"_s, {u"state_topic"_s}},
    };
    QHash<QString, int> perComponent;
    QSet<QString> uniqueIds;
    // Each state topic is looked for with a trailing space, so output/1 is not found merely
    // because output/10 is there.
    const QString stateTopics = retained(u"tavorin/%1/#"_s.arg(IdA)).join(u'\n');
    for (const QString &line : lines) {
        const qsizetype space = line.indexOf(u' ');
        const QStringList topic = line.left(space).split(u'/');
        // value() gives an empty string for a short topic, so other devices' topics and short ones
        // are skipped instead of failing.
        if (topic.value(2) != u"tavorin_"_s + IdA)
            continue;
        QCOMPARE(topic.size(), 5);
        QCOMPARE(topic.last(), u"config"_s);
        const QString component = topic.at(1);
        QVERIFY2(requiredOf.contains(component), qPrintable(component));
        const QJsonObject config = QJsonDocument::fromJson(line.mid(space + 1).toUtf8()).object();
        for (const QString &key : required + requiredOf.value(component))
            QVERIFY2(config.contains(key), qPrintable(u"%1 lacks %2"_s.arg(line.left(space), key)));
        // Unique ids are compared across all of device A's messages, whatever the component.
        QVERIFY2(!uniqueIds.contains(config[u"unique_id"_s].toString()), qPrintable(line));
        uniqueIds.insert(config[u"unique_id"_s].toString());
        const QJsonObject device = config[u"device"_s].toObject();
        QCOMPARE(device[u"identifiers"_s].toArray().first().toString(), u"tavorin_"_s + IdA);
        QCOMPARE(device[u"connections"_s].toArray().first().toArray().last().toString(), u"02:54:56:00:00:0b"_s);
        QCOMPARE(device[u"name"_s].toString(), u"Tavorin Sim"_s);
        QCOMPARE(device[u"sw_version"_s].toString(), u"1.0"_s);
        QVERIFY(!device[u"model"_s].toString().isEmpty());
        // With two availability topics and mode all, Home Assistant shows the entity available
        // only while both say online.
        QCOMPARE(config[u"availability"_s].toArray().size(), 2);
        QCOMPARE(config[u"availability_mode"_s].toString(), u"all"_s);
        // The state topic is served, retained.
        QVERIFY2(stateTopics.contains(config[u"state_topic"_s].toString() + u' '), qPrintable(line));
        if (component == u"number"_s)
            QVERIFY(config[u"min"_s].toInt() < config[u"max"_s].toInt());
        ++perComponent[component];
    }
    QCOMPARE(perComponent.value(u"switch"_s), 4);
    QCOMPARE(perComponent.value(u"binary_sensor"_s), 4);
    QCOMPARE(perComponent.value(u"number"_s), 4); // duty and frequency of 2 PWM channels
    QCOMPARE(perComponent.value(u"sensor"_s), 4);
}

// Rows run in order on device A: "toggle" turns output 2 off because "on" turned it on, and "all
// off", sent in lowercase, lists only outputs 1 and 4 on the topics while its device pattern
// checks all four.
void tst_GatewayMqtt::commandsReachTheDevice_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("states");   // what the state topics then say
    QTest::addColumn<QString>("device");       // a pattern of the device's own status

    QTest::newRow("on") << u"output/2/set"_s << u"ON"_s << QStringList{u"output/2 ON"_s}
                        << u"\\{\"n\":2,\"name\":\"Output 2\",\"on\":true\\}"_s;
    QTest::newRow("toggle") << u"output/2/set"_s << u"TOGGLE"_s << QStringList{u"output/2 OFF"_s}
                            << u"\\{\"n\":2,\"name\":\"Output 2\",\"on\":false\\}"_s;
    QTest::newRow("all on") << u"output/all/set"_s << u"ON"_s
                            << QStringList{u"output/1 ON"_s, u"output/2 ON"_s, u"output/3 ON"_s, u"output/4 ON"_s}
                            << u"\"outputs\":\\[(\\{[^}]*\"on\":true\\},?){4}\\]"_s;
    QTest::newRow("all off") << u"output/all/set"_s << u"off"_s
                             << QStringList{u"output/1 OFF"_s, u"output/4 OFF"_s}
                             << u"\"outputs\":\\[(\\{[^}]*\"on\":false\\},?){4}\\]"_s;
    QTest::newRow("duty") << u"pwm/1/duty/set"_s << u"40"_s << QStringList{u"pwm/1/duty 40"_s}
                          << u"\\{\"duty\":40,\"freq\":\\d+,\"n\":1"_s;
    QTest::newRow("frequency") << u"pwm/2/frequency/set"_s << u"2000"_s << QStringList{u"pwm/2/frequency 2000"_s}
                               << u"\\{\"duty\":\\d+,\"freq\":2000,\"n\":2"_s;
}

void tst_GatewayMqtt::commandsReachTheDevice()
{
    QFETCH(QString, topic);
    QFETCH(QString, payload);
    QFETCH(QStringList, states);
    QFETCH(QString, device);
    // Without this, unread state lines from the previous row could match the waits below.
    m_sub.skipSaid();
    publish(u"tavorin/%1/%2"_s.arg(IdA, topic), payload);
    // Each wait starts after the previous match, so the states must arrive in the listed order,
    // output 1 before output 4.
    for (const QString &state : std::as_const(states))
        QVERIFY(m_sub.waitFor(u"^tavorin/%1/%2$"_s.arg(IdA, state), 5000).hasMatch());
    QVERIFY2(QRegularExpression(device).match(deviceStatus()).hasMatch(), qPrintable(deviceStatus()));
}

// Each row gives words that the gateway's one log line must contain; a "../" topic lies outside
// device A's and is rebuilt in badInputIsIgnored.
void tst_GatewayMqtt::badInputIsIgnored_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unknown payload") << u"output/1/set"_s << u"MAYBE"_s << u"ON, OFF or TOGGLE expected"_s;
    QTest::newRow("toggle all") << u"output/all/set"_s << u"TOGGLE"_s << u"ON or OFF expected"_s;
    QTest::newRow("no such output") << u"output/9/set"_s << u"ON"_s << u"the device has no output 9"_s;
    QTest::newRow("output 0") << u"output/0/set"_s << u"ON"_s << u"the device has no output 0"_s;
    QTest::newRow("duty above 100") << u"pwm/1/duty/set"_s << u"101"_s << u"a duty from 0 to 100 expected"_s;
    QTest::newRow("duty not a number") << u"pwm/1/duty/set"_s << u"half"_s << u"a duty from 0 to 100 expected"_s;
    QTest::newRow("duty fraction") << u"pwm/1/duty/set"_s << u"12.5"_s << u"a duty from 0 to 100 expected"_s;
    QTest::newRow("frequency too low") << u"pwm/1/frequency/set"_s << u"100"_s << u"a frequency from 715"_s;
    QTest::newRow("frequency too high") << u"pwm/1/frequency/set"_s << u"70000"_s << u"a frequency from 715"_s;
    QTest::newRow("no such device") << u"../nosuch/output/1/set"_s << u"ON"_s << u"no such device"_s;
}

void tst_GatewayMqtt::badInputIsIgnored()
{
    QFETCH(QString, topic);
    QFETCH(QString, payload);
    QFETCH(QString, reason);
    const QString before = deviceStatus();
    m_gateway.skipSaid();
    // Example: "../nosuch/output/1/set" becomes tavorin/nosuch/output/1/set, while "output/9/set"
    // becomes tavorin/<IdA>/output/9/set.
    const QString full = topic.startsWith(u"../"_s) ? u"tavorin/"_s + topic.mid(3) : u"tavorin/%1/%2"_s.arg(IdA, topic);
    publish(full, payload);
    // \Q...\E takes the topic literally, and with the multiline option the match covers one line
    // of the log.
    const QRegularExpressionMatch said = m_gateway.waitFor(u"^.*ignored \\Q%1\\E.*$"_s.arg(full), 5000);
    QVERIFY(said.hasMatch());
    QVERIFY2(said.captured().contains(reason), qPrintable(said.captured()));
    QVERIFY(!said.captured().contains(u'\n'));
    QVERIFY(m_gateway.isRunning());
    // The device must be unchanged from the status taken before publishing.
    QCOMPARE(deviceStatus(), before);
}

// Device B changes its inputs by itself; an ON and then an OFF input state show the gateway polls
// and publishes them.
void tst_GatewayMqtt::polledChangesArePublished()
{
    m_sub.skipSaid();
    QVERIFY(m_sub.waitFor(u"^tavorin/%1/input/\\d ON$"_s.arg(IdB), 5000).hasMatch());
    QVERIFY(m_sub.waitFor(u"^tavorin/%1/input/\\d OFF$"_s.arg(IdB), 5000).hasMatch());
    // The device moves its registers with the inputs: each value is published once.
    const QString registerState = u"^tavorin/%1/register/1 (\\S+)$"_s.arg(IdB);
    const QRegularExpressionMatch first = m_sub.waitFor(registerState, 5000);
    QVERIFY(first.hasMatch());
    const QRegularExpressionMatch next = m_sub.waitFor(registerState, 5000);
    QVERIFY(next.hasMatch());
    // Consecutive messages differing shows a value is not published twice in a row.
    QVERIFY2(next.captured(1) != first.captured(1), qPrintable(first.captured(1)));
}

// The restart through startSim uses the same port, so the gateway must bring the device back
// without being touched.
void tst_GatewayMqtt::deviceLossAndReturn()
{
    m_sub.skipSaid();
    m_simA.stop();
    QVERIFY(m_sub.waitFor(u"^tavorin/%1/availability offline$"_s.arg(IdA), 5000).hasMatch());
    startSim(m_simA, m_portA, {u"--change-interval"_s, u"0"_s, u"--mac"_s, MacA});
    QVERIFY(m_sub.waitFor(u"^tavorin/%1/availability online$"_s.arg(IdA), 5000).hasMatch());
    QVERIFY(m_gateway.isRunning());
}

// A device that keeps its link but stops answering (its process stopped)
// is unavailable after three missed answers, and back once it answers again.
void tst_GatewayMqtt::silentDeviceIsUnavailable()
{
    m_sub.skipSaid();
    m_gateway.skipSaid();
    // SIGSTOP keeps the socket open while the process answers nothing. The guard sends SIGCONT if
    // a check returns early, so later slots do not find the device stopped; the extra SIGCONT
    // after the explicit one does nothing to a running process.
    const qint64 pid = m_simA.process().processId();
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    const auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
    // The first missed answer is logged before the device is declared unavailable, hence the two
    // waits in this order.
    QVERIFY(m_gateway.waitFor(u"127\\.0\\.0\\.1:%1 did not answer request"_s.arg(m_portA), 5000).hasMatch());
    QVERIFY(m_gateway.waitFor(u"127\\.0\\.0\\.1:%1 stopped answering"_s.arg(m_portA), 10000).hasMatch());
    QVERIFY(m_sub.waitFor(u"^tavorin/%1/availability offline$"_s.arg(IdA), 5000).hasMatch());
    ::kill(pid_t(pid), SIGCONT);
    QVERIFY(m_gateway.waitFor(u"127\\.0\\.0\\.1:%1 online"_s.arg(m_portA), 10000).hasMatch());
    QVERIFY(m_sub.waitFor(u"^tavorin/%1/availability online$"_s.arg(IdA), 10000).hasMatch());
}

// A broker that lost everything gets the discovery, the states and the
// availability again from the reconnected gateway.
void tst_GatewayMqtt::brokerRestart()
{
    // Output 3 is switched on first so that, after the restart, its retained ON shows the gateway
    // republished what it holds.
    publish(u"tavorin/%1/output/3/set"_s.arg(IdA), u"ON"_s);
    QVERIFY(m_sub.waitFor(u"^tavorin/%1/output/3 ON$"_s.arg(IdA), 5000).hasMatch());
    // The subscriber is stopped with the broker and started again at the end, for the slots that
    // follow.
    m_sub.stop();
    m_broker.stop();
    QVERIFY(m_gateway.waitFor(u"lost the broker|closed the connection"_s, 5000).hasMatch());
    startBroker();
    QVERIFY(m_gateway.waitFor(u"connected to 127\\.0\\.0\\.1"_s, 15000).hasMatch());
    // One discovery message reappearing shows the gateway has started republishing; the states are
    // read after.
    QVERIFY(retainedSoon(u"homeassistant/switch/tavorin_%1/output1/config"_s.arg(IdA),
                         [](const QStringList &said) { return said.size() == 1; }));
    const QStringList states = retained(u"tavorin/#"_s);
    QVERIFY(states.contains(u"tavorin/bridge/availability online"_s));
    QVERIFY(states.contains(u"tavorin/%1/availability online"_s.arg(IdA)));
    // Output 1 off and pwm 2 at frequency 1000 match what simulator A held once
    // deviceLossAndReturn restarted it, so the 2000 set in commandsReachTheDevice is no longer
    // there.
    QVERIFY(states.contains(u"tavorin/%1/output/1 OFF"_s.arg(IdA)));
    QVERIFY(states.contains(u"tavorin/%1/output/3 ON"_s.arg(IdA)));
    QVERIFY(states.contains(u"tavorin/%1/pwm/2/frequency 1000"_s.arg(IdA)));
    startSubscriber();
}

// A device taken out of the configuration leaves Home Assistant and its
// retained topics; a clean stop says offline.
void tst_GatewayMqtt::removedDeviceLeavesHomeAssistant()
{
    // Device B's discovery must exist first, or its absence at the end would prove nothing.
    QVERIFY(!retained(u"homeassistant/+/tavorin_%1/#"_s.arg(IdB)).isEmpty());
    m_gateway.stop();
    // A clean stop publishes the bridge offline and leaves device A's availability retained as
    // offline.
    QVERIFY(m_sub.waitFor(u"^tavorin/bridge/availability offline$"_s, 5000).hasMatch());
    QVERIFY(retained(u"tavorin/+/availability"_s).contains(u"tavorin/%1/availability offline"_s.arg(IdA)));
    // The new configuration has no [b] section.
    startGateway(false);
    QVERIFY(m_sub.waitFor(u"^tavorin/%1/availability online$"_s.arg(IdA)).hasMatch());
    // The gateway clears device B's retained discovery and states, while device A keeps its four
    // switches.
    QVERIFY(retainedSoon(u"homeassistant/+/tavorin_%1/#"_s.arg(IdB), [](const QStringList &said) { return said.isEmpty(); }));
    QVERIFY(retained(u"tavorin/%1/#"_s.arg(IdB)).isEmpty());
    QCOMPARE(retained(u"homeassistant/switch/tavorin_%1/+/config"_s.arg(IdA)).size(), 4);
}

void tst_GatewayMqtt::killedGatewayLeavesItsWill()
{
    m_sub.skipSaid();
    // kill() sends SIGKILL, so the gateway publishes nothing itself; the retained offline seen
    // here comes from the broker as the connection's will.
    m_gateway.kill();
    QVERIFY(m_sub.waitFor(u"^tavorin/bridge/availability offline$"_s, 5000).hasMatch());
    QVERIFY(retained(u"tavorin/bridge/availability"_s).contains(u"tavorin/bridge/availability offline"_s));
}

// A broker that takes only TLS with a user and password: the gateway gets
// in with its CA file, user and password, and a wrong password is logged.
void tst_GatewayMqtt::tlsAndPassword()
{
    const QString ca = m_dir.filePath(u"ca.pem"_s), caKey = m_dir.filePath(u"ca.key"_s);
    const QString cert = m_dir.filePath(u"server.pem"_s), key = m_dir.filePath(u"server.key"_s);
    const QString csr = m_dir.filePath(u"server.csr"_s), passwords = m_dir.filePath(u"passwords"_s);
    const QString extensions = m_dir.filePath(u"server.ext"_s);
    QFile ext(extensions);
    QVERIFY(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=IP:127.0.0.1\n");
    ext.close();
    // A self-signed CA valid one day; -nodes leaves the keys unencrypted so mosquitto can read
    // them without a passphrase.
    QCOMPARE(runQuietly(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s,
                                              u"1"_s, u"-subj"_s, u"/CN=Test CA"_s, u"-keyout"_s, caKey, u"-out"_s, ca}),
             0);
    QCOMPARE(runQuietly(u"openssl"_s, {u"req"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-subj"_s,
                                              u"/CN=127.0.0.1"_s, u"-keyout"_s, key, u"-out"_s, csr}),
             0);
    // The server request is signed by the CA, with the extension file added.
    QCOMPARE(runQuietly(u"openssl"_s, {u"x509"_s, u"-req"_s, u"-in"_s, csr, u"-CA"_s, ca, u"-CAkey"_s, caKey,
                                              u"-CAcreateserial"_s, u"-days"_s, u"1"_s, u"-extfile"_s, extensions,
                                              u"-out"_s, cert}),
             0);
    // -c creates the password file with one user, the one both gateways log in as.
    QCOMPARE(runQuietly(u"mosquitto_passwd"_s, {u"-c"_s, u"-b"_s, passwords, u"gateway"_s, u"s3cret"_s}), 0);
    const quint16 port = freeTcpPort();
    const QString config = m_dir.filePath(u"tls.conf"_s);
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(u"listener %1 127.0.0.1\ncafile %2\ncertfile %3\nkeyfile %4\npassword_file %5\n"
               "allow_anonymous false\npersistence false\nuser root\n"_s.arg(port).arg(ca, cert, key, passwords).toUtf8());
    file.close();
    // A separate broker on its own port; it and both gateways here are stopped by their
    // destructors when the slot ends.
    TestProcess broker(u"mosquitto (TLS)"_s);
    broker.start(u"mosquitto"_s, {u"-c"_s, config});
    QVERIFY(broker.waitFor(u"running"_s).hasMatch());

    // Both runs overwrite the same file; only the password differs between them.
    auto runGateway = [&](TestProcess &gateway, const QString &password) {
        const QString path = m_dir.filePath(u"tls-gateway.conf"_s);
        QFile conf(path);
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(u"[mqtt]\nport=%1\ncafile=%2\nusername=gateway\npassword=%3\n"
                   "[deviceA]\naddress=127.0.0.1:%4\nmac=%5\n"_s.arg(port).arg(ca, password).arg(m_portA).arg(MacA).toUtf8());
        conf.close();
        gateway.start(QStringLiteral(TAVORIN_GATEWAY), {u"--config"_s, path});
    };
    TestProcess refused(u"tavorin-gateway (wrong password)"_s);
    runGateway(refused, u"wrong"_s);
    // Accepts both spellings, as the broker's refusal text may use either.
    QVERIFY(refused.waitFor(u"the broker refused the connection: .*not authori[sz]ed"_s).hasMatch());
    // Stopped before the second gateway starts, so only one gateway is logged in.
    refused.stop();

    TestProcess gateway(u"tavorin-gateway (TLS)"_s);
    runGateway(gateway, u"s3cret"_s);
    QVERIFY(gateway.waitFor(u"connected to 127\\.0\\.0\\.1:%1"_s.arg(port)).hasMatch());
    QElapsedTimer clock;
    clock.start();
    QString said;
    // Each try lasts about a second because of -W 1; standard error is kept so a TLS or login
    // failure shows if the final check fails.
    while (!said.contains(u"tavorin/%1/availability online"_s.arg(IdA)) && clock.elapsed() < 10000) {
        QProcess sub;
        sub.start(u"mosquitto_sub"_s, {u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(port), u"--cafile"_s, ca, u"-u"_s, u"gateway"_s,
                                       u"-P"_s, u"s3cret"_s, u"-v"_s, u"-t"_s, u"tavorin/+/availability"_s,
                                       u"--retained-only"_s, u"-W"_s, u"1"_s});
        sub.waitForFinished(5000);
        said = QString::fromUtf8(sub.readAllStandardOutput() + sub.readAllStandardError());
    }
    QVERIFY2(said.contains(u"tavorin/%1/availability online"_s.arg(IdA)), qPrintable(said));
}

QTEST_GUILESS_MAIN(tst_GatewayMqtt)
#include "tst_gateway_mqtt.moc"
