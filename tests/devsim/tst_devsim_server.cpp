// tavorin-devsim's server end to end over 127.0.0.1: the password line, framed
// requests answered and decoded by the client's codec, the faults, the
// asynchronous reports, and the UDP search and router-join answers (unicast to
// loopback only; nothing here broadcasts).

#include "SimDevice.h"
#include "SimFraming.h"
#include "SimServer.h"
#include "zelGPIOAPI.h"
#include "zelIOTTCPProtocol.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

using Payloads = QList<QByteArray>;

namespace {

// The upper bound, in milliseconds, for every wait in this file.
constexpr int WaitMs = 5000;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A TCP client that keeps every byte it receives.
class Link : public QObject
{
public:
    explicit Link(quint16 port)
    {
        // Bytes are appended on each readyRead, so tests wait on the total count rather than on
        // individual reads.
        connect(&socket, &QTcpSocket::readyRead, this, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    bool waitForBytes(qsizetype count)
    {
        return QTest::qWaitFor([&] { return received.size() >= count; }, WaitMs);
    }

    // Sends the password line and expects OK. The first two bytes are removed even when login
    // fails, so afterwards received holds only frames.
    bool login(const QByteArray &password = "velto")
    {
        socket.write(password + "\r\n");
        const bool ok = waitForBytes(2) && received.startsWith("OK");
        received.remove(0, 2);
        return ok;
    }

    void send(const QByteArray &payload) { socket.write(zelIOTTCPProtocol::FramePack(payload)); }

    // The reply payloads found once `frameBytes` bytes have come in.
    Payloads replies(qsizetype frameBytes)
    {
        // On timeout no payloads are returned, so a short delivery shows up as an empty list in
        // the comparison.
        if (!waitForBytes(frameBytes))
            return {};
        // received is scanned without being consumed, so callers clear it when they want only
        // later replies.
        return zelIOTTCPProtocol::ScanReplyFrames(received);
    }

    QTcpSocket socket;
    QByteArray received;
};

qsizetype framed(const Payloads &payloads, int junkPerFrame = 0)
{
    // The expected byte count of replies as framed by the device, plus junkPerFrame extra bytes
    // for each frame when that fault is on.
    qsizetype size = 0;
    for (const QByteArray &p : payloads)
        size += zelIOTTCPProtocol::ReplyFramePack(p).size() + junkPerFrame;
    return size;
}

} // namespace

class TestSimServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void passwordThenRequestDecodedByCodec();
    void requestsSentWithThePassword();
    void passwordRefused_data();
    void passwordRefused();
    void faultsStillDecode_data();
    void faultsStillDecode();
    void dropsEveryKthReply();
    void silentDeviceAnswersNothing();
    void closesAfterAccepting();
    void reportsReachTheClient();
    void searchAnswersOncePerDevice();
    void routerJoinOverUdp();
    void refusesAddressesOutsideTheSandbox();

private:
    SimDevice *start(const SimDeviceConfig &config = {});

    SimServer *m_server = nullptr;
};

void TestSimServer::init()
{
    m_server = new SimServer(this);
    // Both UDP ports are given as 0 on loopback. Each test adds its own devices, and cleanup
    // deletes the server.
    QVERIFY2(m_server->listenUdp(0, 0, QHostAddress::LocalHost), qPrintable(m_server->errorString()));
}

void TestSimServer::cleanup()
{
    delete m_server;
}

SimDevice *TestSimServer::start(const SimDeviceConfig &config)
{
    SimDevice *device = m_server->addDevice(config);
    if (!device)
        qWarning("%s", qPrintable(m_server->errorString()));
    return device;
}

void TestSimServer::passwordThenRequestDecodedByCodec()
{
    SimDevice *device = start();
    QVERIFY(device);
    // tcpPort(0) is the TCP port of the first device added.
    Link link(m_server->tcpPort(0));
    QVERIFY(link.login());

    link.send(TZEL_GPIOAPI::Out_Set_ON(3));
    const Payloads replies = link.replies(framed({hex("820301")}));
    QCOMPARE(replies.size(), 1);

    TZEL_GPIOAPI codec;
    QSignalSpy outOne(&codec, &TZEL_GPIOAPI::OnOut_One);
    QVERIFY(codec.ReceiveData(replies.first()));
    QCOMPARE(outOne.size(), 1);
    // OnOut_One delivers the reply code, the channel and the new state.
    QCOMPARE(outOne.first(), (QVariantList{Byte(0x82), Byte(3), true}));
    QCOMPARE(device->outputs(), (TBools{false, false, true, false}));
}

void TestSimServer::requestsSentWithThePassword()
{
    QVERIFY(start());
    Link link(m_server->tcpPort(0));
    // A client may send before the answer: line and two frames in one write,
    // the second frame cut by the next write.
    const QByteArray frames = zelIOTTCPProtocol::FramePack(TZEL_GPIOAPI::Out_Set_ON_All())
                              + zelIOTTCPProtocol::FramePack(TZEL_GPIOAPI::Out_Get_All());
    link.socket.write("velto\r\n" + frames.first(9));
    link.socket.write(frames.sliced(9));

    const Payloads expected{hex("8501"), hex("8A0F")};
    // The first write ends 9 bytes into the frames, so the server must join the cut frame across
    // writes before both replies can arrive.
    QVERIFY(link.waitForBytes(2 + framed(expected)));
    QVERIFY(link.received.startsWith("OK"));
    QCOMPARE(zelIOTTCPProtocol::ScanReplyFrames(link.received.sliced(2)), expected);
}

void TestSimServer::passwordRefused_data()
{
    QTest::addColumn<bool>("refuseAll");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("wrong password") << false << QByteArray("velt0\r\n");
    // 80 bytes with no line end exceed the 64-byte limit named in the row.
    QTest::newRow("no line end in 64 bytes") << false << QByteArray(80, 'v');
    QTest::newRow("refusing device") << true << QByteArray("velto\r\n");
}

void TestSimServer::passwordRefused()
{
    QFETCH(bool, refuseAll);
    QFETCH(QByteArray, line);

    SimDeviceConfig config;
    config.refusePassword = refuseAll;
    QVERIFY(start(config));
    Link link(m_server->tcpPort(0));
    QSignalSpy closed(&link.socket, &QTcpSocket::disconnected);
    // A frame follows the line, yet only NO comes back before the server closes, so nothing after
    // a refused line is answered.
    link.socket.write(line + zelIOTTCPProtocol::FramePack(TZEL_GPIOAPI::Out_Get_All()));

    QVERIFY(closed.wait(WaitMs));
    QCOMPARE(link.received, QByteArray("NO"));
}

void TestSimServer::faultsStillDecode_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("junk");

    QTest::newRow("split") << true << 0;
    QTest::newRow("junk") << false << 7;
    QTest::newRow("split and junk") << true << 3;
}

void TestSimServer::faultsStillDecode()
{
    QFETCH(bool, split);
    QFETCH(int, junk);

    SimDeviceConfig config;
    config.splitReplies = split;
    config.junkPrefix = junk;
    QVERIFY(start(config));
    Link link(m_server->tcpPort(0));
    QVERIFY(link.login());

    link.send(TZEL_GPIOAPI::Out_Set_ON(2));
    link.send(TZEL_GPIOAPI::Sys_Get_IO());
    const Payloads expected{hex("820201"), hex("FE0404020402")};
    // The split and junk faults change only how bytes are sent. The same payloads must still be
    // found, and the total byte count must match exactly.
    QCOMPARE(link.replies(framed(expected, junk)), expected);
    QCOMPARE(link.received.size(), framed(expected, junk));
    if (junk > 0)
        QCOMPARE(link.received.first(junk), SimFraming::junk(junk));

    TZEL_GPIOAPI codec;
    QSignalSpy io(&codec, &TZEL_GPIOAPI::OnSys_IO);
    // The IO-count reply must still decode to exactly one OnSys_IO signal.
    codec.ReceiveData(expected.last());
    QCOMPARE(io.size(), 1);
}

void TestSimServer::dropsEveryKthReply()
{
    SimDeviceConfig config;
    // With dropEvery 2, the second reply is dropped, so only the replies for outputs 1 and 3
    // arrive.
    config.dropEvery = 2;
    QVERIFY(start(config));
    Link link(m_server->tcpPort(0));
    QVERIFY(link.login());

    for (Byte n : {1, 2, 3})
        link.send(TZEL_GPIOAPI::Out_Set_ON(n));
    const Payloads kept{hex("820101"), hex("820301")};
    QCOMPARE(link.replies(framed(kept)), kept);
}

void TestSimServer::silentDeviceAnswersNothing()
{
    SimDeviceConfig config;
    config.silent = true;
    SimDevice *device = start(config);
    QVERIFY(device);
    Link link(m_server->tcpPort(0));
    QVERIFY(link.login());

    link.send(TZEL_GPIOAPI::Out_Set_ON(1));
    // A silent device neither replies nor reports the input change, and it does not apply the
    // request either.
    device->setInput(0, true);
    QTest::qWait(300);
    QVERIFY(link.received.isEmpty());
    QCOMPARE(device->outputs().first(), false);
}

void TestSimServer::closesAfterAccepting()
{
    SimDeviceConfig config;
    // The server closes the connection 100 ms after accepting it, before any login, and sends
    // nothing.
    config.closeAfterMs = 100;
    QVERIFY(start(config));
    Link link(m_server->tcpPort(0));
    QSignalSpy closed(&link.socket, &QTcpSocket::disconnected);
    QVERIFY(closed.wait(WaitMs));
    QVERIFY(link.received.isEmpty());
}

void TestSimServer::reportsReachTheClient()
{
    SimDeviceConfig config;
    config.studyDelayMs = 20;
    SimDevice *device = start(config);
    QVERIFY(device);
    Link link(m_server->tcpPort(0));
    // Reports go to every logged-in client of the device, but a request's own reply goes only to
    // its sender. So link gets A90100 and the report A90101, while other gets only the report.
    Link other(m_server->tcpPort(0)); // a second client of the same device
    QVERIFY(link.login());
    QVERIFY(other.login());

    link.send(TZEL_GPIOAPI::Red_Study(1, 2));
    const Payloads study{hex("A90100"), hex("A90101")};
    QCOMPARE(link.replies(framed(study)), study);
    QCOMPARE(other.replies(framed({hex("A90101")})), Payloads{hex("A90101")});

    // Clearing drops the study frames, so the scan sees only the input report; index 3 gives mask
    // 0x08.
    link.received.clear();
    device->setInput(3, true);
    QCOMPARE(link.replies(framed({hex("9408")})), Payloads{hex("9408")});
}

void TestSimServer::searchAnswersOncePerDevice()
{
    SimDeviceConfig config;
    QVERIFY(start(nthDevice(config, 0)));
    QVERIFY(start(nthDevice(config, 1)));

    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress::LocalHost, 0));
    // Only records of the search size with a good checksum are collected, so both answers must
    // come from the real search and none from the FF01 datagram.
    client.writeDatagram(hex("FF01"), QHostAddress::LocalHost, m_server->searchPort()); // not a search
    client.writeDatagram(bytesOf(SearchCMD).toByteArray(), QHostAddress::LocalHost, m_server->searchPort());

    QList<TUDPRcvRcd> replies;
    QVERIFY(QTest::qWaitFor(
        [&] {
            while (client.hasPendingDatagrams()) {
                const QByteArray data = client.receiveDatagram().data();
                if (data.size() == TUDPRcvRcd::Size && CheckSumOK(data, data.size()))
                    replies.append(TUDPRcvRcd::fromBytes(data));
            }
            return replies.size() >= 2;
        },
        WaitMs));
    // The replies arrive in the order the devices were added, and each carries the loopback
    // address.
    QCOMPARE(replies.at(0).DevMAC, nthDevice(config, 0).mac);
    QCOMPARE(replies.at(1).DevMAC, nthDevice(config, 1).mac);
    QCOMPARE(UTF8BufToStr(bytesOf(replies.at(1).DevName)), QStringLiteral("Tavorin Sim 2"));
    QCOMPARE(IPBufToStr(replies.at(0).DevIP), QStringLiteral("127.0.0.1"));
}

void TestSimServer::routerJoinOverUdp()
{
    SimDevice *device = start();
    QVERIFY(device);
    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress::LocalHost, 0));
    // Sends one router frame and returns the unwrapped payload of the first answer, or an empty
    // array on timeout or an invalid frame.
    const auto exchange = [&](const QByteArray &payload) {
        client.writeDatagram(zelIOTTCPProtocol::RouterFramePack(payload), QHostAddress::LocalHost,
                             m_server->routerPort());
        if (!QTest::qWaitFor([&] { return client.hasPendingDatagrams(); }, WaitMs))
            return QByteArray();
        return zelIOTTCPProtocol::RouterFramePayload(client.receiveDatagram().data()).value_or(QByteArray());
    };

    // The default configuration lists TavorinLab first and accepts lab12345 for it.
    QVERIFY(exchange(hex("01")).startsWith(hex("8100") + "TavorinLab" + hex("00")));
    QCOMPARE(exchange(hex("0200") + "TavorinLab\r\nlab12345"), hex("820101"));
    QCOMPARE(device->joinedSsid(), QByteArray("TavorinLab"));
}

void TestSimServer::refusesAddressesOutsideTheSandbox()
{
    SimDeviceConfig config;
    config.address = QHostAddress(QHostAddress::Broadcast);
    QCOMPARE(m_server->addDevice(config), nullptr);
    QVERIFY(m_server->errorString().contains(QStringLiteral("10.77.0.0/22")));
    QVERIFY(m_server->devices().isEmpty());
}

QTEST_GUILESS_MAIN(TestSimServer)
#include "tst_devsim_server.moc"
