// What one client may take of tavorin-cloud, with small limits: request
// sizes answered before the server reads on, slow and idle connections
// closed, connection caps per address and in all, and no memory kept per
// request once it is answered.

#include "CloudServer.h"
#include "HttpRequestScanner.h"
#include "ProcessUsage.h"

#include <QTcpSocket>
#include <QTest>

namespace {

constexpr int WaitMs = 5000;

// A raw HTTP connection that keeps what it received and whether it closed.
class RawClient : public QObject
{
public:
    explicit RawClient(quint16 port)
    {
        connect(&socket, &QTcpSocket::readyRead, this, [this] { received += socket.readAll(); });
        connect(&socket, &QTcpSocket::disconnected, this, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(WaitMs);
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    bool waitFor(const QByteArray &text, int ms = WaitMs)
    {
        return QTest::qWaitFor([&] { return received.contains(text); }, ms);
    }
    bool waitClosed(int ms = WaitMs) { return QTest::qWaitFor([&] { return closed; }, ms); }

    QTcpSocket socket;
    QByteArray received;
    bool closed = false;
};

const QByteArray SmallGet = "GET /api.php/Index/newslist HTTP/1.1\r\nHost: a\r\n\r\n";

QByteArray post(const QByteArray &path, qsizetype length)
{
    return "POST " + path + " HTTP/1.1\r\nHost: a\r\nContent-Type: application/octet-stream\r\n"
           "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

} // namespace

class tst_CloudLimits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void scanner_data();
    void scanner();
    void sizeLimitsAnsweredBeforeReadingOn_data();
    void sizeLimitsAnsweredBeforeReadingOn();
    void requestsWithinLimitsServedOnOneConnection();
    void slowRequestGets408();
    void idleConnectionCloses();
    void capPerAddressRefuses();
    void capInAllMakesNewOnesWait();
    void relayCapPerAddress();
    void answeredRequestsLeaveNoMemory();

private:
    void start(const CloudLimits &limits);

    std::unique_ptr<CloudServer> m_server;
};

void tst_CloudLimits::init()
{
    m_server = std::make_unique<CloudServer>();
}

void tst_CloudLimits::cleanup()
{
    m_server.reset();
}

void tst_CloudLimits::start(const CloudLimits &limits)
{
    m_server->setLimits(limits);
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
    QVERIFY(m_server->listenRelay(QHostAddress::LocalHost, 0));
}

void tst_CloudLimits::scanner_data()
{
    using V = HttpRequestScanner::Verdict;
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<bool>("inRequest");

    const QByteArray get = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
    QTest::newRow("one request") << QList<QByteArray>{get} << int(V::Fine) << false;
    QTest::newRow("pipelined, split anywhere")
        << QList<QByteArray>{get.left(5), get.mid(5) + "\r\n" + post("/x", 4) + "ab", "cd" + get.left(20)}
        << int(V::Fine) << true;
    QTest::newRow("bare line ends") << QList<QByteArray>{"GET / HTTP/1.1\nHost: a\n\n"} << int(V::Fine)
                                    << false;
    QTest::newRow("body as large as allowed") << QList<QByteArray>{post("/x", 100), QByteArray(100, 'b')}
                                              << int(V::Fine) << false;
    QTest::newRow("body too large") << QList<QByteArray>{post("/x", 101)} << int(V::BodyTooLarge) << true;
    QTest::newRow("header too large without its end")
        << QList<QByteArray>{"GET / HTTP/1.1\r\nX: " + QByteArray(100, 'x'), QByteArray(100, 'x')}
        << int(V::HeaderTooLarge) << true;
    QTest::newRow("chunked body") << QList<QByteArray>{"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"}
                                  << int(V::LengthRequired) << true;
    QTest::newRow("two lengths")
        << QList<QByteArray>{"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 50\r\n\r\n"}
        << int(V::BadRequest) << true;
    QTest::newRow("length not a number")
        << QList<QByteArray>{"POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n"} << int(V::BadRequest) << true;
}

void tst_CloudLimits::scanner()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, verdict);
    QFETCH(bool, inRequest);
    HttpRequestScanner scanner(150, 100);
    auto last = HttpRequestScanner::Verdict::Fine;
    for (const QByteArray &piece : pieces) {
        last = scanner.feed(piece);
        if (last != HttpRequestScanner::Verdict::Fine)
            break;
    }
    QCOMPARE(int(last), verdict);
    QCOMPARE(scanner.inRequest(), inRequest);
}

void tst_CloudLimits::sizeLimitsAnsweredBeforeReadingOn_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("status");
    QTest::newRow("100 MB body announced") << post("/api.php/User/register", 100'000'000) << QByteArray("413");
    QTest::newRow("headers without end")
        << QByteArray("GET / HTTP/1.1\r\nCookie: " + QByteArray(600, 'c')) << QByteArray("431");
    QTest::newRow("chunked") << QByteArray("POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                             << QByteArray("411");
}

void tst_CloudLimits::sizeLimitsAnsweredBeforeReadingOn()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, status);
    CloudLimits limits;
    limits.maxHeaderBytes = 512;
    limits.maxBodyBytes = 1000;
    start(limits);
    int handled = 0;
    m_server->setRequestHook([&](const CloudSeenRequest &) { ++handled; });

    RawClient client(m_server->serverPort());
    client.send(head);
    QVERIFY2(client.waitFor("HTTP/1.1 " + status), client.received.constData());
    // What still comes is not read into memory, and the connection ends.
    client.send(QByteArray(256 * 1024, 'z'));
    QVERIFY(client.waitClosed());
    QCOMPARE(handled, 0);
}

void tst_CloudLimits::requestsWithinLimitsServedOnOneConnection()
{
    CloudLimits limits;
    limits.maxBodyBytes = 1000;
    start(limits);
    QList<qsizetype> bodies;
    m_server->setRequestHook([&](const CloudSeenRequest &seen) { bodies.append(seen.body.size()); });

    RawClient client(m_server->serverPort());
    client.send(post("/nowhere", 1000) + QByteArray(1000, 'b') + SmallGet);
    QVERIFY(QTest::qWaitFor([&] { return client.received.count("HTTP/1.1 ") == 2; }, WaitMs));
    QCOMPARE(bodies, (QList<qsizetype>{1000, 0}));
    QVERIFY(client.received.startsWith("HTTP/1.1 404"));
    QVERIFY(!client.closed);
}

void tst_CloudLimits::slowRequestGets408()
{
    CloudLimits limits;
    limits.requestTimeoutMs = 300;
    start(limits);
    RawClient client(m_server->serverPort());
    client.send(SmallGet.left(20));
    // A byte now and then does not keep it alive past the request's time.
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(100);
        client.send(" ");
    }
    QVERIFY(client.waitFor("HTTP/1.1 408", 1000));
    QVERIFY(client.waitClosed(3000));
}

void tst_CloudLimits::idleConnectionCloses()
{
    CloudLimits limits;
    limits.idleTimeoutMs = 300;
    start(limits);
    RawClient silent(m_server->serverPort());
    RawClient served(m_server->serverPort());
    served.send(SmallGet);
    QVERIFY(served.waitFor("HTTP/1.1 200"));
    QVERIFY(silent.waitClosed(1500));
    QVERIFY(served.waitClosed(1500));
}

void tst_CloudLimits::capPerAddressRefuses()
{
    CloudLimits limits;
    limits.maxConnectionsPerAddress = 3;
    start(limits);
    std::vector<std::unique_ptr<RawClient>> admitted;
    for (int i = 0; i < 3; ++i) {
        admitted.push_back(std::make_unique<RawClient>(m_server->serverPort()));
        admitted.back()->send(SmallGet);
        QVERIFY(admitted.back()->waitFor("HTTP/1.1 200"));
    }
    RawClient fourth(m_server->serverPort());
    QVERIFY(fourth.waitFor("HTTP/1.1 503"));
    QVERIFY(fourth.waitClosed());

    // A closed connection makes room again.
    admitted.front()->socket.disconnectFromHost();
    QTest::qWait(100);
    RawClient again(m_server->serverPort());
    again.send(SmallGet);
    QVERIFY(again.waitFor("HTTP/1.1 200"));
}

void tst_CloudLimits::capInAllMakesNewOnesWait()
{
    CloudLimits limits;
    limits.maxConnections = 2;
    start(limits);
    RawClient first(m_server->serverPort());
    RawClient second(m_server->serverPort());
    first.send(SmallGet);
    second.send(SmallGet);
    QVERIFY(first.waitFor("HTTP/1.1 200"));
    QVERIFY(second.waitFor("HTTP/1.1 200"));

    RawClient third(m_server->serverPort());
    third.send(SmallGet);
    QTest::qWait(300);
    QVERIFY2(third.received.isEmpty(), third.received.constData());
    QVERIFY(!third.closed);
    // The clients already connected keep their service.
    first.received.clear();
    first.send(SmallGet);
    QVERIFY(first.waitFor("HTTP/1.1 200"));

    second.socket.disconnectFromHost();
    QVERIFY(third.waitFor("HTTP/1.1 200"));
}

void tst_CloudLimits::relayCapPerAddress()
{
    CloudLimits limits;
    limits.maxConnectionsPerAddress = 2;
    start(limits);
    RawClient one(m_server->relayPort());
    RawClient two(m_server->relayPort());
    RawClient three(m_server->relayPort());
    QVERIFY(three.waitClosed());
    QVERIFY(!one.closed && !two.closed);
    one.send("nobody\r\n");
    QVERIFY(one.waitFor("NO"));
}

void tst_CloudLimits::answeredRequestsLeaveNoMemory()
{
    start(CloudLimits{});
    const QByteArray body(3 * 1024 * 1024, 'm');
    const auto postMany = [&](int count) {
        RawClient client(m_server->serverPort());
        for (int i = 0; i < count; ++i) {
            client.received.clear();
            client.send(post("/nowhere", body.size()) + body);
            if (!client.waitFor("HTTP/1.1 404"))
                return false;
        }
        return true;
    };
    QVERIFY(postMany(3)); // the allocator's first growth
    const double before = ResidentMegabytes();
    QVERIFY(postMany(20));
    const double grown = ResidentMegabytes() - before;
    // Kept requests would hold 60 MB.
    QVERIFY2(grown < 20, qPrintable(QStringLiteral("%1 MB more").arg(grown)));
}

QTEST_GUILESS_MAIN(tst_CloudLimits)
#include "tst_cloudlimits.moc"
