// tavorin-devsim's server end to end over 127.0.0.1: the password line, framed
// requests answered and decoded by the client's codec, the faults, the
// asynchronous reports, and the UDP search and router-join answers (unicast to
// loopback only; nothing here broadcasts).

#include "DeviceRecords.h"
#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "Framing.h"
#include "SearchReply.h"
#include "SimDevice.h"
#include "SimFraming.h"
#include "SimServer.h"
#include "Wire.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

using Payloads = QList<QByteArray>;

namespace {

// Upper bound for every wait in this file; each wait returns as soon as its condition holds, so
// this value only limits how long a failing test hangs.
constexpr int WaitMs = 5000;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A TCP client that keeps every byte it receives.
class Link : public QObject
{
public:
    // The readyRead handler is connected before the connection starts, so no byte is missed;
    // connectToHost is asynchronous, so the constructor returns before the link is up.
    explicit Link(quint16 port)
    {
        connect(&socket, &QTcpSocket::readyRead, this, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    // Spins the event loop until at least count bytes have piled up in received or WaitMs passes;
    // it counts bytes, not frames, so callers pass the total size they expect.
    bool waitForBytes(qsizetype count)
    {
        return QTest::qWaitFor([&] { return received.size() >= count; }, WaitMs);
    }

    // Sends the password as one CRLF-ended line and expects the two bytes OK before any frame.
    // Those two bytes are removed even when the check fails, so afterwards received holds only
    // what followed the answer.
    bool login(const QByteArray &password = "velto")
    {
        socket.write(password + "\r\n");
        const bool ok = waitForBytes(2) && received.startsWith("OK");
        received.remove(0, 2);
        return ok;
    }

    // The write is buffered and goes out once the event loop runs, which the following waits
    // provide.
    void send(const QByteArray &payload) { socket.write(Framing::packRequest(payload)); }

    // The reply payloads found once `frameBytes` bytes have come in.
    Payloads replies(qsizetype frameBytes)
    {
        // On timeout this returns an empty list, so a QCOMPARE against the expected payloads fails
        // instead of hanging.
        if (!waitForBytes(frameBytes))
            return {};
        // Decodes the whole buffer, including any bytes beyond the awaited count, so a surplus
        // frame shows up as an extra payload.
        return Framing::replyPayloads(received);
    }

    QTcpSocket socket;
    QByteArray received;
};

// The byte count a client should receive: each payload's packed reply size plus junkPerFrame
// leading bytes. For example, two payloads with junk 7 give both packed sizes plus 14.
qsizetype framed(const Payloads &payloads, int junkPerFrame = 0)
{
    qsizetype size = 0;
    for (const QByteArray &p : payloads)
        size += Framing::packReply(p).size() + junkPerFrame;
    return size;
}

} // namespace

class tst_SimServer : public QObject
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

    // Created in init and deleted in cleanup, so each test starts with no devices and freshly
    // bound ports.
    SimServer *m_server = nullptr;
};

void tst_SimServer::init()
{
    m_server = new SimServer(this);
    // The UDP side is bound to loopback only, before any device is added; later tests read the
    // ports back through searchPort and routerPort rather than assuming numbers.
    QVERIFY2(m_server->listenUdp(0, 0, QHostAddress::LocalHost), qPrintable(m_server->errorString()));
}

void tst_SimServer::cleanup()
{
    delete m_server;
}

// Returns null when addDevice refuses the config and logs the server's reason, so the caller's
// QVERIFY fails with that reason in the log.
SimDevice *tst_SimServer::start(const SimDeviceConfig &config)
{
    SimDevice *device = m_server->addDevice(config);
    if (!device)
        qWarning("%s", qPrintable(m_server->errorString()));
    return device;
}

void tst_SimServer::passwordThenRequestDecodedByCodec()
{
    SimDevice *device = start();
    QVERIFY(device);
    Link link(m_server->tcpPort(0));
    QVERIFY(link.login());

    link.send(DeviceRequest::outputOn(3));
    // Waits for the bytes of exactly one framed reply before decoding.
    const Payloads replies = link.replies(framed({hex("820301")}));
    QCOMPARE(replies.size(), 1);

    DeviceReplyDecoder codec;
    QSignalSpy outOne(&codec, &DeviceReplyDecoder::outputChanged);
    QVERIFY(codec.decode(replies.first()));
    QCOMPARE(outOne.size(), 1);
    QCOMPARE(outOne.first(), (QVariantList{quint8(0x82), quint8(3), true}));
    // Output 3 in the request lands at index 2 of the device's four-entry list, so requests number
    // outputs from one.
    QCOMPARE(device->outputs(), (BitList{false, false, true, false}));
}

void tst_SimServer::requestsSentWithThePassword()
{
    QVERIFY(start());
    Link link(m_server->tcpPort(0));
    // A client may send before the answer: line and two frames in one write,
    // the second frame cut by the next write.
    const QByteArray frames = Framing::packRequest(DeviceRequest::allOutputsOn())
                              + Framing::packRequest(DeviceRequest::readOutputs());
    // frames.first(9) goes out with the line and the rest in a second write, so the server has to
    // keep bytes that arrive after the password line and join a frame split across reads.
    link.socket.write("velto\r\n" + frames.first(9));
    link.socket.write(frames.sliced(9));

    const Payloads expected{hex("8501"), hex("8A0F")};
    // The reply frames follow the two-byte OK, so the wait counts both, and sliced(2) below drops
    // the OK before decoding.
    QVERIFY(link.waitForBytes(2 + framed(expected)));
    QVERIFY(link.received.startsWith("OK"));
    QCOMPARE(Framing::replyPayloads(link.received.sliced(2)), expected);
}

void tst_SimServer::passwordRefused_data()
{
    QTest::addColumn<bool>("refuseAll");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("wrong password") << false << QByteArray("velt0\r\n");
    // Eighty bytes with no CRLF is longer than the 64 bytes the row name refers to.
    QTest::newRow("no line end in 64 bytes") << false << QByteArray(80, 'v');
    QTest::newRow("refusing device") << true << QByteArray("velto\r\n");
}

void tst_SimServer::passwordRefused()
{
    QFETCH(bool, refuseAll);
    QFETCH(QByteArray, line);

    SimDeviceConfig config;
    config.refusePassword = refuseAll;
    QVERIFY(start(config));
    Link link(m_server->tcpPort(0));
    QSignalSpy closed(&link.socket, &QTcpSocket::disconnected);
    // A request follows the line in the same write; since received must equal NO exactly, no reply
    // may be sent after a refusal.
    link.socket.write(line + Framing::packRequest(DeviceRequest::readOutputs()));

    QVERIFY(closed.wait(WaitMs));
    QCOMPARE(link.received, QByteArray("NO"));
}

void tst_SimServer::faultsStillDecode_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("junk");

    QTest::newRow("split") << true << 0;
    QTest::newRow("junk") << false << 7;
    QTest::newRow("split and junk") << true << 3;
}

void tst_SimServer::faultsStillDecode()
{
    QFETCH(bool, split);
    QFETCH(int, junk);

    SimDeviceConfig config;
    config.splitReplies = split;
    config.junkPrefix = junk;
    QVERIFY(start(config));
    Link link(m_server->tcpPort(0));
    QVERIFY(link.login());

    link.send(DeviceRequest::outputOn(2));
    link.send(DeviceRequest::readIOCounts());
    const Payloads expected{hex("820201"), hex("FE0404020402")};
    // replies() waits for the frames plus junk bytes, and its decoded payloads must equal the
    // plain expected ones.
    QCOMPARE(link.replies(framed(expected, junk)), expected);
    // The total size shows that nothing besides the expected frames and junk arrived.
    QCOMPARE(link.received.size(), framed(expected, junk));
    // Only the junk in front of the first frame is compared with what SimFraming::junk produces.
    if (junk > 0)
        QCOMPARE(link.received.first(junk), SimFraming::junk(junk));

    DeviceReplyDecoder codec;
    QSignalSpy io(&codec, &DeviceReplyDecoder::ioCountsReceived);
    codec.decode(expected.last());
    QCOMPARE(io.size(), 1);
}

void tst_SimServer::dropsEveryKthReply()
{
    SimDeviceConfig config;
    // With dropEvery 2 the second of three replies is dropped, so only the replies for outputs 1
    // and 3 are expected.
    config.dropEvery = 2;
    QVERIFY(start(config));
    Link link(m_server->tcpPort(0));
    QVERIFY(link.login());

    for (quint8 n : {1, 2, 3})
        link.send(DeviceRequest::outputOn(n));
    const Payloads kept{hex("820101"), hex("820301")};
    QCOMPARE(link.replies(framed(kept)), kept);
}

void tst_SimServer::silentDeviceAnswersNothing()
{
    SimDeviceConfig config;
    config.silent = true;
    SimDevice *device = start(config);
    QVERIFY(device);
    Link link(m_server->tcpPort(0));
    QVERIFY(link.login());

    link.send(DeviceRequest::outputOn(1));
    device->setInput(0, true);
    // Silence can only be shown by waiting; for 300 ms neither the request's reply nor a report of
    // the input change may arrive.
    QTest::qWait(300);
    QVERIFY(link.received.isEmpty());
    // The silent device also left output 1 unchanged, so the request was not applied.
    QCOMPARE(device->outputs().first(), false);
}

void tst_SimServer::closesAfterAccepting()
{
    SimDeviceConfig config;
    config.closeAfterMs = 100;
    QVERIFY(start(config));
    Link link(m_server->tcpPort(0));
    QSignalSpy closed(&link.socket, &QTcpSocket::disconnected);
    // The client never logs in: the server closes on its own after closeAfterMs and sends nothing,
    // not even a password answer.
    QVERIFY(closed.wait(WaitMs));
    QVERIFY(link.received.isEmpty());
}

void tst_SimServer::reportsReachTheClient()
{
    SimDeviceConfig config;
    // With this delay the learn request brings two replies, the second arriving later.
    config.studyDelayMs = 20;
    SimDevice *device = start(config);
    QVERIFY(device);
    Link link(m_server->tcpPort(0));
    Link other(m_server->tcpPort(0)); // a second client of the same device
    QVERIFY(link.login());
    QVERIFY(other.login());

    link.send(DeviceRequest::learnInfrared(1, 2));
    const Payloads study{hex("A90100"), hex("A90101")};
    QCOMPARE(link.replies(framed(study)), study);
    // The second client sent no request yet receives only the second study reply, so that reply
    // goes to every logged-in client while the first goes to the requester alone.
    QCOMPARE(other.replies(framed({hex("A90101")})), Payloads{hex("A90101")});

    // Cleared so the next wait counts only the bytes of the input report.
    link.received.clear();
    // Changing an input produces a report without any request.
    device->setInput(3, true);
    QCOMPARE(link.replies(framed({hex("9408")})), Payloads{hex("9408")});
}

void tst_SimServer::searchAnswersOncePerDevice()
{
    SimDeviceConfig config;
    QVERIFY(start(nthDevice(config, 0)));
    QVERIFY(start(nthDevice(config, 1)));

    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress::LocalHost, 0));
    // A datagram that is not a search request goes first; the loop below keeps only datagrams of
    // SearchReply::Size with a matching checksum.
    client.writeDatagram(hex("FF01"), QHostAddress::LocalHost, m_server->searchPort()); // not a search
    client.writeDatagram(Wire::bytesOf(SearchRequest).toByteArray(), QHostAddress::LocalHost, m_server->searchPort());

    QList<SearchReply> replies;
    QVERIFY(QTest::qWaitFor(
        [&] {
            while (client.hasPendingDatagrams()) {
                const QByteArray data = client.receiveDatagram().data();
                if (data.size() == SearchReply::Size && Wire::checksumMatches(data, data.size()))
                    replies.append(SearchReply::fromBytes(data));
            }
            return replies.size() >= 2;
        },
        WaitMs));
    // The replies come in device order, each carrying the MAC that nthDevice gave that index.
    QCOMPARE(replies.at(0).mac, nthDevice(config, 0).mac);
    QCOMPARE(replies.at(1).mac, nthDevice(config, 1).mac);
    QCOMPARE(Wire::textFromField(Wire::bytesOf(replies.at(1).name)), QStringLiteral("Tavorin Sim 2"));
    QCOMPARE(ipv4Text(replies.at(0).ipv4), QStringLiteral("127.0.0.1"));
}

void tst_SimServer::routerJoinOverUdp()
{
    SimDevice *device = start();
    QVERIFY(device);
    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress::LocalHost, 0));
    // Sends one router-framed datagram and returns its unwrapped payload, or an empty array when
    // nothing arrives in time or routerPayload rejects the datagram.
    const auto exchange = [&](const QByteArray &payload) {
        client.writeDatagram(Framing::packRouter(payload), QHostAddress::LocalHost,
                             m_server->routerPort());
        if (!QTest::qWaitFor([&] { return client.hasPendingDatagrams(); }, WaitMs))
            return QByteArray();
        return Framing::routerPayload(client.receiveDatagram().data()).value_or(QByteArray());
    };

    QVERIFY(exchange(hex("01")).startsWith(hex("8100") + "TavorinLab" + hex("00")));
    // The SSID and the password travel in one payload separated by CRLF; afterwards joinedSsid
    // holds only the SSID.
    QCOMPARE(exchange(hex("0200") + "TavorinLab\r\nlab12345"), hex("820101"));
    QCOMPARE(device->joinedSsid(), QByteArray("TavorinLab"));
}

void tst_SimServer::refusesAddressesOutsideTheSandbox()
{
    SimDeviceConfig config;
    // The broadcast address lies outside the range quoted in the error, so addDevice returns null
    // and adds nothing.
    config.address = QHostAddress(QHostAddress::Broadcast);
    QCOMPARE(m_server->addDevice(config), nullptr);
    QVERIFY(m_server->errorString().contains(QStringLiteral("10.77.0.0/22")));
    QVERIFY(m_server->devices().isEmpty());
}

QTEST_GUILESS_MAIN(tst_SimServer)
#include "tst_simserver.moc"
