// The relay of tavorin-cloud over 127.0.0.1, in front of tavorin-devsim
// devices: the password line, "OK" as a chunk of its own, real protocol
// requests carried both ways, the refusals and the relay faults; and the
// activation of a device the server does not know, checked by the same
// login to the device.

#include "ActivationCode.h"
#include "CloudServer.h"
#include "CloudTestClient.h"
#include "CloudTestDatabase.h"
#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "Framing.h"
#include "MacAddress.h"
#include "SimDevice.h"
#include "SimServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <poll.h>

namespace {

// Upper bound in milliseconds for each wait on a socket event in these tests; when a wait runs
// out, its QVERIFY fails instead of the run hanging.
constexpr int WaitMs = 5000;

// A relay client that keeps every chunk as it arrived.
class RelayClient : public QObject
{
public:
    // Connects at once, so a test may write to the socket right after construction; QTcpSocket
    // holds such writes until the connection is up.
    explicit RelayClient(quint16 port)
    {
        // Each readyRead drains the socket and keeps the bytes twice: as one entry of chunks, so a
        // test can see how the relay split its output (the "OK" alone in the first chunk), and
        // appended to received for checks on the whole stream.
        connect(&socket, &QTcpSocket::readyRead, this, [this] {
            const QByteArray chunk = socket.readAll();
            chunks.append(chunk);
            received += chunk;
        });
        // closed is only ever set, never reset, so one RelayClient serves for a single connection.
        connect(&socket, &QTcpSocket::disconnected, this, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    // Runs the event loop until at least count bytes have come in over all chunks, or WaitMs
    // passes; false on timeout. received may hold more than count by then.
    bool waitForBytes(qsizetype count)
    {
        return QTest::qWaitFor([&] { return received.size() >= count; }, WaitMs);
    }
    // True once the peer's close has been seen; false after WaitMs.
    bool waitClosed() { return QTest::qWaitFor([&] { return closed; }, WaitMs); }

    QTcpSocket socket;
    QList<QByteArray> chunks;
    QByteArray received;
    bool closed = false;
};

} // namespace

// Every test slot starts with a fresh simulator and cloud server from init(), and each data-driven
// slot runs once for each row of its _data slot.
class tst_CloudRelay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void forwardsProtocolBothWays_data();
    void forwardsProtocolBothWays();
    void refusals_data();
    void refusals();
    void deviceRefusesStalePassword();
    void deviceClosingEndsClient();
    void clientClosingEndsDevice();
    void faultNo();
    void faultCloseAfter();
    void guessedLinesBackOff();
    void passwordLineIsUtf8();
    void flowControl_data();
    void flowControl();
    void sideLeftWhileOtherDoesNotRead();
    void unknownDeviceIsAskedItself_data();
    void unknownDeviceIsAskedItself();
    void guessesAtAnUnknownDeviceBackOff();
    void forwardingGoesOnWhileServerIsBusy();

private:
    SimDevice *addSimDevice(const char *mac, const QString &password, quint16 *port);
    void restartWith(const CloudLimits &limits);
    // Stores the device listening at `port` for "owner" with `password`.
    void ownDeviceAt(quint16 port, const QString &mac, const QString &password);

    // Both are recreated for every test; cleanup() drops the cloud server first.
    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<CloudServer> m_cloud;
};

// The database is opened before the listeners start. The account "owner" with password "pw" is the
// one that ownDeviceAt and enrolForm rely on, and a positive id from addAccount counts as success.
void tst_CloudRelay::init()
{
    m_sim = std::make_unique<SimServer>();
    m_cloud = std::make_unique<CloudServer>();
    QVERIFY(CloudTestDatabase::open(*m_cloud));
    QVERIFY(m_cloud->listen());
    QVERIFY(m_cloud->listenRelay());
    QVERIFY(m_cloud->addAccount(QStringLiteral("owner"), QStringLiteral("pw")) > 0);
}

void tst_CloudRelay::cleanup()
{
    // Reverse order of creation: the cloud server, which may still hold relay connections to
    // simulated devices, goes before the simulator.
    m_cloud.reset();
    m_sim.reset();
}

// Adds one simulated device and returns it, with its TCP port written through port (which must not
// be null). The port is read at the last index of the simulator's list, which is the new device as
// long as addDevice appends.
SimDevice *tst_CloudRelay::addSimDevice(const char *mac, const QString &password, quint16 *port)
{
    SimDeviceConfig config;
    bool ok = false;
    config.mac = MacAddress::parse(QString::fromLatin1(mac), &ok);
    // The text must survive a parse and print round trip unchanged, so only the dashed form is
    // accepted; any other form ends the whole run through qFatal, not just the test.
    if (!ok || MacAddress::toText(config.mac) != QLatin1String(mac))
        qFatal("addSimDevice: %s is not a MAC address written as 02-54-56-00-00-20", mac);
    config.password = password;
    SimDevice *device = m_sim->addDevice(config);
    *port = m_sim->tcpPort(m_sim->devices().size() - 1);
    return device;
}

// Ties the address to the MAC through addTarget, then stores and activates the device for "owner".
// A QVERIFY failing here returns only from this helper, so callers check
// QTest::currentTestFailed() afterwards.
void tst_CloudRelay::ownDeviceAt(quint16 port, const QString &mac, const QString &password)
{
    m_cloud->relay().addTarget({QStringLiteral("127.0.0.1"), port, mac});
    QVERIFY(m_cloud->addDevice(mac, password));
    QVERIFY(m_cloud->activateDevice(mac, QStringLiteral("owner")));
}

void tst_CloudRelay::forwardsProtocolBothWays_data()
{
    // true: each relay address carries its device's MAC; false: the addresses carry none and are
    // tried for whichever device the line names.
    QTest::addColumn<bool>("withMac");
    QTest::newRow("address with MAC") << true;
    QTest::newRow("address tried for any device") << false;
}

void tst_CloudRelay::forwardsProtocolBothWays()
{
    QFETCH(bool, withMac);
    const QString mac = QStringLiteral("02-54-56-00-00-21");
    quint16 decoyPort = 0;
    quint16 port = 0;
    // A device with another password comes first in the list and says "NO".
    addSimDevice("02-54-56-00-00-20", QStringLiteral("other"), &decoyPort);
    SimDevice *device = addSimDevice("02-54-56-00-00-21", QStringLiteral("relaypw"), &port);
    QVERIFY(device);
    // The decoy's MAC is given in the compact form and the target's in the dashed form; in the row
    // without MACs both are empty.
    m_cloud->addRelayDevice(QHostAddress::LocalHost, decoyPort, withMac ? QStringLiteral("025456000020") : QString());
    m_cloud->addRelayDevice(QHostAddress::LocalHost, port, withMac ? mac : QString());
    QVERIFY(m_cloud->addDevice(mac, QStringLiteral("relaypw")));
    QVERIFY(m_cloud->activateDevice(mac, QStringLiteral("owner")));

    RelayClient client(m_cloud->relayPort());
    // Frames sent together with the line wait for the device's "OK".
    client.socket.write("relaypw\r\n" + Framing::packRequest(DeviceRequest::readIOCounts()));
    QVERIFY(client.waitForBytes(2));
    // The first chunk is exactly "OK", not "OK" with the reply behind it, so the relay forwards
    // the device's answer to the line before any frame.
    QCOMPARE(client.chunks.first(), QByteArray("OK"));

    // The packed reply the simulator is expected to give to readIOCounts; received.mid(2) skips
    // the leading "OK".
    const QByteArray ioReply = Framing::packReply(QByteArray::fromHex("FE0404020402"));
    QVERIFY(client.waitForBytes(2 + ioReply.size()));
    QCOMPARE(client.received.mid(2), ioReply);

    // Unsolicited reports of the device come through as well.
    client.received.clear();
    // The request for output 2 is expected to show at index 1 of the simulator's outputs().
    client.socket.write(Framing::packRequest(DeviceRequest::outputOn(2)));
    QVERIFY(client.waitForBytes(1));
    QTRY_VERIFY_WITH_TIMEOUT(device->outputs().value(1), WaitMs);
    // setInput makes the device send a report unasked; together with the reply to outputOn, that
    // gives at least two payloads in received.
    device->setInput(1, true);
    QTRY_VERIFY_WITH_TIMEOUT(
        Framing::replyPayloads(client.received).size() >= 2, WaitMs);
}

void tst_CloudRelay::refusals_data()
{
    QTest::addColumn<QByteArray>("line");
    // The rows: a line no stored device has, a line two activated devices share, so the relay
    // cannot pick one, a stored device never activated, and an empty line.
    QTest::newRow("no device with it") << QByteArray("nobody\r\n");
    QTest::newRow("two devices share it") << QByteArray("shared\r\n");
    QTest::newRow("device not activated") << QByteArray("idle\r\n");
    QTest::newRow("empty line") << QByteArray("\r\n");
}

// One simulated device listens with "shared", while 025456000031 and 025456000032 are both stored
// and activated with that password; 025456000033 is stored with "idle" but never activated. Every
// row must end with a bare "NO" and the relay closing the connection.
void tst_CloudRelay::refusals()
{
    QFETCH(QByteArray, line);
    quint16 port = 0;
    addSimDevice("02-54-56-00-00-31", QStringLiteral("shared"), &port);
    m_cloud->addRelayDevice(QHostAddress::LocalHost, port);
    for (const char *mac : {"025456000031", "025456000032"}) {
        QVERIFY(m_cloud->addDevice(QString::fromLatin1(mac), QStringLiteral("shared")));
        QVERIFY(m_cloud->activateDevice(QString::fromLatin1(mac), QStringLiteral("owner")));
    }
    QVERIFY(m_cloud->addDevice(QStringLiteral("025456000033"), QStringLiteral("idle")));

    RelayClient client(m_cloud->relayPort());
    client.socket.write(line);
    QVERIFY(client.waitClosed());
    // Nothing but "NO" arrives before the close, so the device never saw a forwarded line.
    QCOMPARE(client.received, QByteArray("NO"));
}

// The store holds "oldpass" while the device itself was set to "newpass": the cloud accepts the
// line and forwards it, the device refuses it, and the relay passes that "NO" on and closes the
// client.
void tst_CloudRelay::deviceRefusesStalePassword()
{
    quint16 port = 0;
    addSimDevice("02-54-56-00-00-41", QStringLiteral("newpass"), &port);
    m_cloud->addRelayDevice(QHostAddress::LocalHost, port, QStringLiteral("025456000041"));
    QVERIFY(m_cloud->addDevice(QStringLiteral("025456000041"), QStringLiteral("oldpass")));
    QVERIFY(m_cloud->activateDevice(QStringLiteral("025456000041"), QStringLiteral("owner")));

    RelayClient client(m_cloud->relayPort());
    client.socket.write("oldpass\r\n");
    QVERIFY(client.waitClosed());
    QCOMPARE(client.received, QByteArray("NO"));
}

// The device is set up with closeAfterMs 400 so that it ends the session on its own after "OK";
// the client must then see its own connection closed by the relay.
void tst_CloudRelay::deviceClosingEndsClient()
{
    quint16 port = 0;
    SimDeviceConfig config;
    // The same MAC as "025456000051" below, given as raw bytes.
    config.mac = {0x02, 0x54, 0x56, 0x00, 0x00, 0x51};
    config.password = QStringLiteral("brief");
    config.closeAfterMs = 400;
    QVERIFY(m_sim->addDevice(config));
    // Index 0: the only device in this fresh simulator.
    port = m_sim->tcpPort(0);
    m_cloud->addRelayDevice(QHostAddress::LocalHost, port);
    QVERIFY(m_cloud->addDevice(QStringLiteral("025456000051"), QStringLiteral("brief")));
    QVERIFY(m_cloud->activateDevice(QStringLiteral("025456000051"), QStringLiteral("owner")));

    RelayClient client(m_cloud->relayPort());
    client.socket.write("brief\r\n");
    QVERIFY(client.waitForBytes(2));
    QCOMPARE(client.received, QByteArray("OK"));
    QVERIFY(client.waitClosed());
}

// The test stands in for the device through its own listener, so it can see the relay's
// device-side socket directly and tell when it is closed.
void tst_CloudRelay::clientClosingEndsDevice()
{
    quint16 port = 0;
    addSimDevice("02-54-56-00-00-61", QStringLiteral("pw61"), &port);
    m_cloud->addRelayDevice(QHostAddress::LocalHost, port);
    QVERIFY(m_cloud->addDevice(QStringLiteral("025456000061"), QStringLiteral("pw61")));
    QVERIFY(m_cloud->activateDevice(QStringLiteral("025456000061"), QStringLiteral("owner")));

    // The device side is seen through a listener of our own in front of it.
    QTcpServer front;
    QVERIFY(front.listen(QHostAddress::LocalHost, 0));
    // A second target for the same MAC; the test expects the relay to open its connection to front
    // for this line.
    m_cloud->relay().addTarget({QStringLiteral("127.0.0.1"), front.serverPort(), QStringLiteral("025456000061")});
    {
        RelayClient client(m_cloud->relayPort());
        client.socket.write("pw61\r\n");
        QVERIFY(QTest::qWaitFor([&] { return front.hasPendingConnections(); }, WaitMs));
        QTcpSocket *deviceSide = front.nextPendingConnection();
        // Six bytes: "pw61" and CR LF, forwarded to the device side unchanged.
        QVERIFY(QTest::qWaitFor([&] { return deviceSide->bytesAvailable() >= 6; }, WaitMs));
        QCOMPARE(deviceSide->readAll(), QByteArray("pw61\r\n"));
        // The test answers for the device by hand; the client must then see that "OK".
        deviceSide->write("OK");
        QVERIFY(client.waitForBytes(2));
        // Closing the client side must make the relay close its device-side connection, which
        // shows here as deviceSide reaching UnconnectedState.
        client.socket.disconnectFromHost();
        QVERIFY(QTest::qWaitFor(
            [&] { return deviceSide->state() == QAbstractSocket::UnconnectedState; }, WaitMs));
    }
}

// The "no" relay fault makes a line that would be accepted end with the same bare "NO" and close
// that a refusal gives.
void tst_CloudRelay::faultNo()
{
    quint16 port = 0;
    addSimDevice("02-54-56-00-00-71", QStringLiteral("pw71"), &port);
    m_cloud->addRelayDevice(QHostAddress::LocalHost, port);
    QVERIFY(m_cloud->addDevice(QStringLiteral("025456000071"), QStringLiteral("pw71")));
    QVERIFY(m_cloud->activateDevice(QStringLiteral("025456000071"), QStringLiteral("owner")));
    m_cloud->setRelayFault(*RelayFault::parse(QStringLiteral("no")));

    RelayClient client(m_cloud->relayPort());
    client.socket.write("pw71\r\n");
    QVERIFY(client.waitClosed());
    QCOMPARE(client.received, QByteArray("NO"));
}

void tst_CloudRelay::faultCloseAfter()
{
    // With "close:200" the relay closes a new client without sending anything, even though no line
    // was written.
    m_cloud->setRelayFault(*RelayFault::parse(QStringLiteral("close:200")));
    // The spy exists before the client connects, so the signal cannot fire unseen; the test
    // expects it exactly once, with "closed" as its first argument.
    QSignalSpy decided(&m_cloud->relay(), &CloudRelay::sessionDecided);
    RelayClient client(m_cloud->relayPort());
    QVERIFY(client.waitClosed());
    QVERIFY(client.received.isEmpty());
    QCOMPARE(decided.size(), 1);
    QCOMPARE(decided.first().first().toString(), QStringLiteral("closed"));
}

// Limits are set before the database is opened and the listeners start, so the server is replaced
// rather than changed in place. The old one is destroyed before the new one opens the test
// database, and the account "owner" is added again as init() does.
void tst_CloudRelay::restartWith(const CloudLimits &limits)
{
    m_cloud.reset();
    m_cloud = std::make_unique<CloudServer>();
    m_cloud->setLimits(limits);
    QVERIFY(CloudTestDatabase::open(*m_cloud));
    QVERIFY(m_cloud->listen());
    QVERIFY(m_cloud->listenRelay());
    QVERIFY(m_cloud->addAccount(QStringLiteral("owner"), QStringLiteral("pw")) > 0);
}

void tst_CloudRelay::guessedLinesBackOff()
{
    CloudLimits limits;
    // A short back-off so that the wait below stays brief; freeAttempts keeps its default.
    limits.backoffBaseMs = 600;
    restartWith(limits);
    quint16 port = 0;
    addSimDevice("02-54-56-00-00-71", QStringLiteral("right"), &port);
    m_cloud->addRelayDevice(QHostAddress::LocalHost, port, QStringLiteral("025456000071"));
    QVERIFY(m_cloud->addDevice(QStringLiteral("025456000071"), QStringLiteral("right")));
    QVERIFY(m_cloud->activateDevice(QStringLiteral("025456000071"), QStringLiteral("owner")));
    // Each attempt uses a new connection and returns the first two bytes received; the wait result
    // is not checked, so a timeout shows up as a mismatch in the QCOMPARE. The client is destroyed
    // on return, which closes its connection.
    const auto answer = [&](const QByteArray &line) {
        RelayClient client(m_cloud->relayPort());
        client.socket.write(line + "\r\n");
        client.waitForBytes(2);
        return client.received.left(2);
    };

    // One mistyped password costs nothing.
    QCOMPARE(answer("wrong"), QByteArray("NO"));
    QCOMPARE(answer("right"), QByteArray("OK"));
    // Guessing on: the right line too is refused until the back-off passes.
    for (int i = 0; i < limits.freeAttempts; ++i)
        QCOMPARE(answer("guess"), QByteArray("NO"));
    QCOMPARE(answer("right"), QByteArray("NO"));
    QTest::qWait(limits.backoffBaseMs);
    QCOMPARE(answer("right"), QByteArray("OK"));
}

// The line is compared as UTF-8 bytes: the Latin-1 bytes of the same password differ at the "ä"
// and are refused.
void tst_CloudRelay::passwordLineIsUtf8()
{
    const QString password = QStringLiteral("p\u00e4ss");
    quint16 port = 0;
    addSimDevice("02-54-56-00-00-81", password, &port);
    m_cloud->addRelayDevice(QHostAddress::LocalHost, port, QStringLiteral("025456000081"));
    QVERIFY(m_cloud->addDevice(QStringLiteral("025456000081"), password));
    QVERIFY(m_cloud->activateDevice(QStringLiteral("025456000081"), QStringLiteral("owner")));

    RelayClient client(m_cloud->relayPort());
    client.socket.write(password.toUtf8() + "\r\n");
    QVERIFY(client.waitForBytes(2));
    QCOMPARE(client.received.left(2), QByteArray("OK"));
    RelayClient latin1(m_cloud->relayPort());
    latin1.socket.write(password.toLatin1() + "\r\n");
    QVERIFY(latin1.waitClosed());
    QCOMPARE(latin1.received, QByteArray("NO"));
}

namespace {

// A device that takes the password line, answers "OK", and then reads only
// when told to: the far side of a relay whose other side floods it.
class SlowDevice : public QObject
{
public:
    // The 1024-byte read buffer caps what Qt takes from the kernel, so once it is full the socket
    // stops reading and TCP flow control pushes back on the relay. Until startReading is called,
    // readyRead only answers the first line.
    SlowDevice()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            socket = server.nextPendingConnection();
            socket->setReadBufferSize(1024);
            connect(socket, &QTcpSocket::readyRead, this, [this] {
                // canReadLine waits for the whole line; its content is not checked, so any line is
                // answered with "OK". Bytes after the line stay in the buffer.
                if (!answered && socket->canReadLine()) {
                    socket->readLine();
                    socket->write("OK");
                    answered = true;
                }
                // Only a count of bytes is kept, not the bytes themselves.
                if (reading)
                    received += socket->readAll().size();
            });
            connect(socket, &QTcpSocket::disconnected, this, [this] { closed = true; });
        });
    }
    // A read buffer size of 0 means no limit in Qt; the bytes already buffered are then counted,
    // and later readyRead calls add the rest. socket is null until the relay has connected, so
    // this may only be called after that.
    void startReading()
    {
        reading = true;
        socket->setReadBufferSize(0);
        received += socket->readAll().size();
    }

    QTcpServer server;
    QTcpSocket *socket = nullptr;
    bool answered = false;
    bool reading = false;
    bool closed = false;
    qint64 received = 0;
};

// 24 MiB, far more than the socket buffers on the way can hold, so most of it has to wait at the
// flooder (the check below asks for more than 12 MiB still unsent).
constexpr qint64 Flood = 24 * 1024 * 1024;

} // namespace

void tst_CloudRelay::flowControl_data()
{
    QTest::addColumn<bool>("clientFloods");
    QTest::newRow("client floods a device that does not read") << true;
    QTest::newRow("device floods a client that does not read") << false;
}

// The client gets the same 1024-byte read cap as the device, so in either row the receiving side
// stops reading until the test lets it.
void tst_CloudRelay::flowControl()
{
    QFETCH(bool, clientFloods);
    SlowDevice device;
    ownDeviceAt(device.server.serverPort(), QStringLiteral("025456000091"), QStringLiteral("flood"));
    // Stops here if a QVERIFY inside ownDeviceAt failed, as that only returned from the helper.
    if (QTest::currentTestFailed())
        return;
    QTcpSocket client;
    client.setReadBufferSize(1024);
    client.connectToHost(QHostAddress::LocalHost, m_cloud->relayPort());
    client.write("flood\r\n");
    QVERIFY(QTest::qWaitFor([&] { return client.bytesAvailable() >= 2; }, WaitMs));
    QCOMPARE(client.read(2), QByteArray("OK"));
    QTest::qWait(100);

    // device.socket is set by then, because the device's "OK" could only have been sent over that
    // connection.
    QTcpSocket *flooder = clientFloods ? &client : device.socket;
    flooder->write(QByteArray(Flood, 'f'));
    QTest::qWait(1500);
    // The relay took no more than the sockets' buffers hold: the rest waits at the flooder.
    QVERIFY2(flooder->bytesToWrite() > Flood / 2, qPrintable(QString::number(flooder->bytesToWrite())));

    // Once the far side reads, everything arrives.
    qint64 received = 0;
    if (clientFloods) {
        device.startReading();
    } else {
        connect(&client, &QTcpSocket::readyRead, this, [&] { received += client.readAll().size(); });
        // As startReading does for the device: the cap is lifted, then the bytes already buffered
        // are counted.
        client.setReadBufferSize(0);
        received += client.readAll().size();
    }
    // The comparison is exact: every flooded byte must reach the far side, none lost and none
    // added, within 20 s.
    QVERIFY2(QTest::qWaitFor([&] { return (clientFloods ? device.received : received) == Flood; }, 20000),
             qPrintable(QString::number(clientFloods ? device.received : received)));
}

// Both directions are flooded and then the client drops its connection, while the device never
// reads what was sent to it.
void tst_CloudRelay::sideLeftWhileOtherDoesNotRead()
{
    SlowDevice device;
    ownDeviceAt(device.server.serverPort(), QStringLiteral("025456000092"), QStringLiteral("leaving"));
    if (QTest::currentTestFailed())
        return;
    {
        // It leaves with the device's bytes unread: its system resets the connection.
        QTcpSocket client;
        client.setReadBufferSize(1024);
        client.connectToHost(QHostAddress::LocalHost, m_cloud->relayPort());
        client.write("leaving\r\n");
        QVERIFY(QTest::qWaitFor([&] { return client.bytesAvailable() >= 2; }, WaitMs));
        // The pauses of 300 ms let each flood fill the buffers on its way before the next step.
        client.write(QByteArray(Flood, 'c'));
        QTest::qWait(300);
        device.socket->write(QByteArray(Flood, 'd'));
        QTest::qWait(300);
        client.abort();
    }
    // Nothing is kept for the client that left, though the device reads nothing:
    // the relay closes its side (seen here without reading, as the device does not).
    QVERIFY(QTest::qWaitFor([&] {
        // poll with a timeout of 0 checks the descriptor without reading. POLLRDHUP reports that
        // the peer closed its writing half, and any other event in revents, such as POLLHUP or
        // POLLERR, counts too. With the read buffer full, Qt may never emit disconnected, which is
        // why closed alone is not enough.
        pollfd watched{int(device.socket->socketDescriptor()), POLLRDHUP, 0};
        return device.closed || (::poll(&watched, 1, 0) > 0 && watched.revents != 0);
    }, 5000));
}

namespace {

// Compact lowercase form; no test stores this MAC before asking for its activation.
const QString UnknownMac = QStringLiteral("0254560000a1");

// The activation form of the account "owner" for UnknownMac, with the
// device password when `pass` is given; `proof`: of that password.
FormFields enrolForm(const QString &pass, bool proof = true)
{
    FormFields form{{"account", "owner"}, {"password", md5Hex("pw")}, {"mac", UnknownMac.toLatin1()},
                    {"devicepass", ActivationCode::forMac(UnknownMac).toLatin1()}};
    if (proof)
        form.append({"proof", ActivationCode::possessionProof(pass, UnknownMac, QStringLiteral("owner")).toLatin1()});
    if (!pass.isEmpty())
        form.append({"pass", pass.toUtf8()});
    return form;
}

// The same refusal is expected for a closed port, a listener that never answers, and an address
// registered without a MAC.
const QString Unreachable = QStringLiteral("8,The cloud server cannot reach the device!");

} // namespace

void tst_CloudRelay::unknownDeviceIsAskedItself_data()
{
    QTest::addColumn<QString>("where"); // sim, sim for any MAC, closed, silent
    QTest::addColumn<QString>("pass");
    QTest::addColumn<bool>("proof");
    QTest::addColumn<QString>("info");
    QTest::newRow("right password") << "sim" << "own pass" << true << "Device activation successful!";
    QTest::newRow("wrong password") << "sim" << "guess" << true << "6,wrong device pass!";
    // The device would take the first line, and the stored password would be no device's.
    QTest::newRow("a line break would make two lines")
        << "sim" << "own pass\r\nmore" << true << "6,wrong device pass!";
    QTest::newRow("asked for the password")
        << "sim" << "" << true << "7,Send the device password: the server checks it with the device itself!";
    QTest::newRow("client of before the proof")
        << "sim" << "" << false << "4,Update the client: activation proves the device password now!";
    QTest::newRow("nothing at its address") << "closed" << "own pass" << true << Unreachable;
    QTest::newRow("device that never answers") << "silent" << "own pass" << true << Unreachable;
    // Another device there could take the password: it would prove nothing about this MAC.
    QTest::newRow("only an address for any device") << "sim for any MAC" << "own pass" << true << Unreachable;
}

// setAutoEnrol(true) lets Device/active accept a MAC the store does not hold, by putting the
// password to the device at its relay address.
void tst_CloudRelay::unknownDeviceIsAskedItself()
{
    QFETCH(QString, where);
    QFETCH(QString, pass);
    QFETCH(bool, proof);
    QFETCH(QString, info);
    m_cloud->setAutoEnrol(true);
    quint16 port = 0;
    // Declared outside the branch so it keeps listening for the whole test; in the "closed" row it
    // is closed right away, so nothing listens at that port.
    QTcpServer silent;
    if (where.startsWith(u"sim")) {
        addSimDevice("02-54-56-00-00-A1", QStringLiteral("own pass"), &port);
    } else {
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        port = silent.serverPort();
        if (where == u"closed")
            silent.close();
    }
    // Only the "sim for any MAC" row registers its address without a MAC.
    m_cloud->addRelayDevice(QHostAddress::LocalHost, port, where == u"sim for any MAC" ? QString() : UnknownMac);

    // The client waits for the device as the Tavorin client does.
    CloudTestClient client(m_cloud->baseUrl(), 8000);
    const Json reply = client.post(QStringLiteral("/api.php/Device/active"), enrolForm(pass, proof)).json();
    QCOMPARE(str(reply["info"]), info);
    const auto stored = m_cloud->store().device(UnknownMac);
    // Every refusal has status "0" and leaves nothing stored for the MAC.
    if (!info.startsWith(u"Device activation successful")) {
        QCOMPARE(str(reply["status"]), u"0");
        QVERIFY(!stored);
        return;
    }
    QCOMPARE(str(reply["data"]["mac"]), UnknownMac);
    QVERIFY(stored);
    // Stored under the id of "owner", with the password exactly as sent in "pass".
    QCOMPARE(stored->uid, m_cloud->store().account(QStringLiteral("owner"))->id);
    QCOMPARE(stored->password, pass);
    // The relay now reaches the device with its password.
    RelayClient relayed(m_cloud->relayPort());
    relayed.socket.write(pass.toUtf8() + "\r\n");
    QVERIFY(relayed.waitForBytes(2));
    QCOMPARE(relayed.received, QByteArray("OK"));
}

// Attempts sent at once count before the device is asked: past the free
// ones, they are refused without reaching it.
void tst_CloudRelay::guessesAtAnUnknownDeviceBackOff()
{
    CloudLimits limits;
    limits.backoffBaseMs = 600;
    restartWith(limits);
    m_cloud->setAutoEnrol(true);
    // The device is a listener of ours that answers only once every attempt is in.
    QTcpServer device;
    QVERIFY(device.listen(QHostAddress::LocalHost, 0));
    m_cloud->addRelayDevice(QHostAddress::LocalHost, device.serverPort(), UnknownMac);
    CloudTestClient client(m_cloud->baseUrl(), 8000);
    // Two more than the free attempts; with freeAttempts at 3, for example, that is 5 requests, of
    // which 3 reach the listener and 2 are refused.
    const int attempts = limits.freeAttempts + 2;
    QList<QNetworkReply *> replies;
    // startPost only starts each request, so all of them are in flight together.
    for (int i = 0; i < attempts; ++i)
        replies.append(client.startPost(QStringLiteral("/api.php/Device/active"), enrolForm(QStringLiteral("guess"))));
    QList<QTcpSocket *> asked;
    // Replies already finished at this point are the ones refused without a connection to the
    // device.
    const auto answeredEarly = [&] {
        return std::count_if(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); });
    };
    // Collects connections to the listener until every attempt has either reached it or been
    // answered.
    QVERIFY(QTest::qWaitFor([&] {
        while (QTcpSocket *socket = device.nextPendingConnection())
            asked.append(socket);
        return asked.size() + answeredEarly() >= attempts;
    }, WaitMs));
    // The listener answers "NO" only once every attempt is in, so no earlier outcome can change
    // how the later attempts are counted.
    for (QTcpSocket *socket : asked)
        socket->write("NO");

    QStringList infos;
    // run waits for each reply to finish before its info is read.
    for (QNetworkReply *reply : replies)
        infos.append(str(CloudTestClient::run(reply).json()["info"]));
    // Exactly freeAttempts connections reached the device; the rest were turned away without one.
    QCOMPARE(asked.size(), limits.freeAttempts);
    QCOMPARE(infos.count(QStringLiteral("6,wrong device pass!")), limits.freeAttempts);
    QCOMPARE(infos.count(QStringLiteral("4,Too many attempts, try again in 1 s!")), attempts - limits.freeAttempts);
}

// waitForBytesWritten and waitForReadyRead block this thread without running its event loop, so
// the bytes can only get through if the relay forwards them without that loop.
void tst_CloudRelay::forwardingGoesOnWhileServerIsBusy()
{
    SlowDevice device;
    ownDeviceAt(device.server.serverPort(), QStringLiteral("025456000093"), QStringLiteral("busy"));
    if (QTest::currentTestFailed())
        return;
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, m_cloud->relayPort());
    client.write("busy\r\n");
    QVERIFY(QTest::qWaitFor([&] { return client.bytesAvailable() >= 2; }, WaitMs));
    QCOMPARE(client.read(2), QByteArray("OK"));
    QTest::qWait(100);

    // The waits below hold the thread that serves HTTP and the database, as
    // a slow commit would: the bytes must get through all the same.
    client.write("ping");
    QVERIFY(client.waitForBytesWritten(WaitMs));
    // SlowDevice has already answered, and its readyRead handler does nothing while reading is
    // off, so "ping" stays for readAll below.
    QVERIFY(device.socket->waitForReadyRead(WaitMs));
    QCOMPARE(device.socket->readAll(), QByteArray("ping"));
    device.socket->write("pong");
    QVERIFY(device.socket->waitForBytesWritten(WaitMs));
    QVERIFY(client.waitForReadyRead(WaitMs));
    QCOMPARE(client.readAll(), QByteArray("pong"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_CloudRelay)
#include "tst_cloudrelay.moc"
