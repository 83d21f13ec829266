// What one client may take of tavorin-cloud, with small limits: request
// sizes answered before the server reads on, slow and idle connections
// closed, connection caps per address and in all, and no memory kept per
// request once it is answered.

#include "CloudServer.h"
#include "CloudThrottle.h"
#include "CloudTlsFiles.h"
#include "HttpRequestScanner.h"
#include "ProcessUsage.h"
#include "TestCertificate.h"

#include <QCryptographicHash>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

namespace {

// Default time limit for each wait on a connection, a reply or a close; tests that check timing
// pass their own shorter limits instead.
constexpr int WaitMs = 5000;

// A raw HTTP connection that keeps what it received and whether it closed.
class RawClient : public QObject
{
public:
    // `from`: the loopback address this client connects from.
    explicit RawClient(quint16 port, const QString &from = QStringLiteral("127.0.0.1"))
    {
        // Every readyRead appends to `received`, so replies pile up across requests; tests that
        // send again on one connection clear it first so that a wait matches the new reply, not an
        // old one.
        connect(&socket, &QTcpSocket::readyRead, this, [this] { received += socket.readAll(); });
        connect(&socket, &QTcpSocket::disconnected, this, [this] { closed = true; });
        socket.bind(QHostAddress(from));
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(WaitMs);
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        // flush() pushes the bytes out now instead of waiting for the event loop, so timing in the
        // tests starts when send() returns.
        socket.flush();
    }
    bool waitFor(const QByteArray &text, int ms = WaitMs)
    {
        // qWaitFor keeps the event loop running, so the readyRead and disconnected handlers above
        // keep filling `received` and `closed`; it returns false on timeout.
        return QTest::qWaitFor([&] { return received.contains(text); }, ms);
    }
    bool waitClosed(int ms = WaitMs) { return QTest::qWaitFor([&] { return closed; }, ms); }
    // The body of the first whole reply.
    QByteArray replyBody()
    {
        QByteArray body;
        // The first "\r\n\r\n" ends the head and the first "Content-Length: " gives the body size;
        // the result is ignored on purpose, so on timeout the caller gets whatever part of the
        // body arrived.
        [[maybe_unused]] const bool whole = QTest::qWaitFor([&] {
            const qsizetype end = received.indexOf("\r\n\r\n");
            const qsizetype at = received.indexOf("Content-Length: ");
            if (end < 0 || at < 0)
                return false;
            // 16 is the length of "Content-Length: ", so the number runs from there to the next
            // '\r'; for "Content-Length: 12\r\n" this reads 12, and `body` is the 12 bytes after
            // the blank line.
            const qsizetype length = received.mid(at + 16, received.indexOf('\r', at) - at - 16).toLongLong();
            body = received.mid(end + 4, length);
            // mid() returns fewer bytes while the body is still arriving, so the wait goes on
            // until all of it is there.
            return body.size() == length;
        }, WaitMs);
        return body;
    }

    QTcpSocket socket;
    QByteArray received;
    bool closed = false;
};

// A complete GET with no body, used wherever a test only needs some request to be answered.
const QByteArray SmallGet = "GET /api.php/Index/newslist HTTP/1.1\r\nHost: a\r\n\r\n";

// Builds only the head; the caller appends the body. The announced length need not match what is
// sent, which lets tests announce bodies they never send.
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
    void tlsHandshakesCountAndEnd();
    void answeredRequestsLeaveNoMemory();
    void throttleBacksOff();
    void throttleGroupsIpv6ByNetwork();
    void guessingSignInBacksOffPerAddressAndAccount();
    void floodsBackOff_data();
    void floodsBackOff();

private:
    // Applies the limits before listening, so every accepted connection runs under them; port 0
    // lets the system pick free ports, read back through serverPort() and relayPort().
    void start(const CloudLimits &limits);

    std::unique_ptr<CloudServer> m_server;
};

void tst_CloudLimits::init()
{
    // A new server for each test, so limits, connection counts and throttle state from one test
    // never reach the next.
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
    // The split falls inside the request line, then one piece finishes the GET, adds a stray blank
    // line, a POST announcing 4 bytes and 2 of them; "cd" completes that body, and 20 bytes of a
    // new GET leave the scanner in a request.
    QTest::newRow("pipelined, split anywhere")
        << QList<QByteArray>{get.left(5), get.mid(5) + "\r\n" + post("/x", 4) + "ab", "cd" + get.left(20)}
        << int(V::Fine) << true;
    QTest::newRow("bare line ends") << QList<QByteArray>{"GET / HTTP/1.1\nHost: a\n\n"} << int(V::Fine)
                                    << false;
    // With 150 and 100 given to the scanner, a body of exactly 100 bytes is fine and 101 is
    // refused, so the body limit includes its bound.
    QTest::newRow("body as large as allowed") << QList<QByteArray>{post("/x", 100), QByteArray(100, 'b')}
                                              << int(V::Fine) << false;
    // Refused from the announced length alone, before a single body byte arrives.
    QTest::newRow("body too large") << QList<QByteArray>{post("/x", 101)} << int(V::BodyTooLarge) << true;
    // The first piece is 19 + 100 = 119 bytes, still under 150; the second brings the unfinished
    // head to 219, and only then does it fail.
    QTest::newRow("header too large without its end")
        << QList<QByteArray>{"GET / HTTP/1.1\r\nX: " + QByteArray(100, 'x'), QByteArray(100, 'x')}
        << int(V::HeaderTooLarge) << true;
    QTest::newRow("chunked body") << QList<QByteArray>{"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"}
                                  << int(V::LengthRequired) << true;
    // Two different lengths are refused even though each alone would fit the limit.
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
    // Fine is what a test with no pieces would report; the loop stops at the first other verdict,
    // so later pieces are never fed.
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
    // 100 MB is announced but never sent; a 413 arriving anyway proves the answer comes from the
    // head alone.
    QTest::newRow("100 MB body announced") << post("/api.php/User/register", 100'000'000) << QByteArray("413");
    // 600 bytes of cookie with no blank line exceed the 512-byte head limit set below, which must
    // bring 431.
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
    // Counts requests that reach handling; it must stay zero, since none of these requests is
    // whole and within limits.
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
    // A body exactly at the 1000-byte limit followed by a second request in the same write; the
    // hook must see the body sizes 1000 and 0, in that order.
    client.send(post("/nowhere", 1000) + QByteArray(1000, 'b') + SmallGet);
    QVERIFY(QTest::qWaitFor([&] { return client.received.count("HTTP/1.1 ") == 2; }, WaitMs));
    QCOMPARE(bodies, (QList<qsizetype>{1000, 0}));
    // Replies come back in request order, so the unknown path's 404 is first.
    QVERIFY(client.received.startsWith("HTTP/1.1 404"));
    // Both requests within limits leave the connection open for more.
    QVERIFY(!client.closed);
}

void tst_CloudLimits::slowRequestGets408()
{
    CloudLimits limits;
    // With a 300 ms limit, spaces every 100 ms keep bytes coming for about 400 ms; a 408 shows the
    // limit counts from the start of the request, not from the last byte.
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
    // The served client closes too: the idle limit also runs in the quiet time after a reply, not
    // only before the first request.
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
    // The fourth is answered 503 and closed without its request being read.
    QVERIFY(fourth.waitFor("HTTP/1.1 503"));
    QVERIFY(fourth.waitClosed());

    // A closed connection makes room again.
    admitted.front()->socket.disconnectFromHost();
    // Gives the server time to see the close and lower its count for the address before the next
    // connection.
    QTest::qWait(100);
    RawClient again(m_server->serverPort());
    again.send(SmallGet);
    QVERIFY(again.waitFor("HTTP/1.1 200"));
}

void tst_CloudLimits::capInAllMakesNewOnesWait()
{
    CloudLimits limits;
    // Unlike the per-address cap, the overall cap does not refuse: the third connection waits, and
    // after 300 ms it has neither a reply nor a close.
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
    // Once the second connection closes, the waiting one is taken up and its request, already
    // sent, is answered.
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
    // The relay port applies the same per-address cap and closes the third connection; the first
    // two stay up.
    QVERIFY(three.waitClosed());
    QVERIFY(!one.closed && !two.closed);
    one.send("nobody\r\n");
    // The open relay connections still work: the test expects "NO" for a line naming "nobody".
    QVERIFY(one.waitFor("NO"));
}

// With TLS a connection counts from its first byte, not from the end of its
// handshake; one that never finishes its handshake, or does not speak TLS at
// all, is closed without a word.
void tst_CloudLimits::tlsHandshakesCountAndEnd()
{
    const TestCertificate certificate;
    QVERIFY(certificate.isValid());
    QString error;
    // Returns nothing on failure and fills `error`, which the check then prints.
    const auto tls = CloudTlsFiles::serverConfiguration(certificate.certificateFile(), certificate.keyFile(), &error);
    QVERIFY2(tls, qPrintable(error));
    // Set before start(), so the listening port speaks TLS from its first connection.
    m_server->setTls(*tls);
    CloudLimits limits;
    limits.maxConnectionsPerAddress = 2;
    limits.requestTimeoutMs = 500;
    start(limits);

    // The silent one and the plain HTTP one take both slots while still in the handshake, so the
    // third is closed within 400 ms, before the 500 ms request limit could free either.
    RawClient silent(m_server->serverPort());
    RawClient plainHttp(m_server->serverPort());
    plainHttp.send(SmallGet);
    RawClient third(m_server->serverPort());
    QVERIFY(third.waitClosed(400));
    QVERIFY(third.received.isEmpty());
    QVERIFY(plainHttp.waitClosed());
    // Plain HTTP on the TLS port is closed without any HTTP reply.
    QVERIFY(!plainHttp.received.contains("HTTP/1.1"));
    QVERIFY(silent.waitClosed());

    const CertificateTrust trust(certificate.certificate());
    QSslSocket client;
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_server->serverPort());
    // With the earlier connections gone, a real TLS client gets through the handshake and is
    // served.
    QVERIFY(QTest::qWaitFor([&] { return client.isEncrypted(); }, WaitMs));
    client.write(SmallGet);
    // peek() reads the status line while leaving the data in the socket.
    QVERIFY(QTest::qWaitFor([&] { return client.bytesAvailable() > 0 && client.peek(12) == "HTTP/1.1 200"; }, WaitMs));
}

void tst_CloudLimits::answeredRequestsLeaveNoMemory()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer keeps freed memory in quarantine: resident memory says nothing here");
#endif
    start(CloudLimits{});
    // A 3 MiB body; the 20 posts below would hold 60 MB if answered requests were kept.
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
    // Three posts first, so memory the allocator keeps after its first growth does not count as
    // growth.
    QVERIFY(postMany(3)); // the allocator's first growth
    const double before = ResidentMegabytes();
    QVERIFY(postMany(20));
    const double grown = ResidentMegabytes() - before;
    // Kept requests would hold 60 MB.
    QVERIFY2(grown < 20, qPrintable(QStringLiteral("%1 MB more").arg(grown)));
}

void tst_CloudLimits::throttleBacksOff()
{
    CloudLimits limits;
    // Two free attempts; then the wait doubles from 100 ms and is capped at 400: after count 2 it
    // is 100, after 3 it is 200, after 4 it is 400, and after 5 and 6 it stays at 400.
    limits.freeAttempts = 2;
    limits.backoffBaseMs = 100;
    limits.backoffMaxMs = 400;
    limits.forgetMs = 10000;
    CloudThrottle throttle(limits);
    qint64 now = 0;
    throttle.setClock([&] { return now; });
    QList<qint64> waits;
    for (int i = 0; i < 6; ++i) {
        throttle.count(QStringLiteral("k"));
        waits.append(throttle.waitFor(QStringLiteral("k")));
    }
    QCOMPARE(waits, (QList<qint64>{0, 100, 200, 400, 400, 400}));
    now += 150;
    // The wait runs from the last count: 150 ms after a 400 ms wait began, 250 remain.
    QCOMPARE(throttle.waitFor(QStringLiteral("k")), 250);
    // Each key is tracked on its own; one never counted has no wait.
    QCOMPARE(throttle.waitFor(QStringLiteral("other")), 0);
    // 10150 ms after the last count, past forgetMs, so the key has no history: the next count is
    // free again and the second brings back the 100 ms wait.
    now += 10000; // forgotten: it starts again from nothing
    QCOMPARE(throttle.waitFor(QStringLiteral("k")), 0);
    throttle.count(QStringLiteral("k"));
    QCOMPARE(throttle.waitFor(QStringLiteral("k")), 0);
    throttle.count(QStringLiteral("k"));
    QCOMPARE(throttle.waitFor(QStringLiteral("k")), 100);
    // clear() drops a key's history at once, without waiting for forgetMs.
    throttle.clear(QStringLiteral("k"));
    QCOMPARE(throttle.waitFor(QStringLiteral("k")), 0);
}

void tst_CloudLimits::throttleGroupsIpv6ByNetwork()
{
    // IPv6 addresses that share their first four groups count as one client; a different fourth
    // group makes a different one.
    QCOMPARE(CloudThrottle::clientOf(QStringLiteral("2001:db8:1:2:aaaa::1")),
             CloudThrottle::clientOf(QStringLiteral("2001:db8:1:2:bbbb::9")));
    QVERIFY(CloudThrottle::clientOf(QStringLiteral("2001:db8:1:2::1"))
            != CloudThrottle::clientOf(QStringLiteral("2001:db8:1:3::1")));
    // An IPv4-mapped IPv6 address counts as the plain IPv4 address, while IPv4 addresses count one
    // by one.
    QCOMPARE(CloudThrottle::clientOf(QStringLiteral("::ffff:10.77.0.7")), QStringLiteral("10.77.0.7"));
    QVERIFY(CloudThrottle::clientOf(QStringLiteral("10.77.0.7")) != CloudThrottle::clientOf(QStringLiteral("10.77.0.8")));
}

namespace {

// The JSON reply to a GET from one loopback address.
QByteArray getFrom(quint16 port, const QString &from, const QByteArray &path)
{
    // The reply is read on a connection from `from`, so the server counts it against that address.
    RawClient client(port, from);
    client.send("GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n");
    return client.replyBody();
}

QByteArray postFrom(quint16 port, const QString &from, const QByteArray &path, const QByteArray &form)
{
    RawClient client(port, from);
    client.send("POST " + path + " HTTP/1.1\r\nHost: a\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                + QByteArray::number(form.size()) + "\r\n\r\n" + form);
    return client.replyBody();
}

QByteArray md5(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

} // namespace

void tst_CloudLimits::guessingSignInBacksOffPerAddressAndAccount()
{
    CloudLimits limits;
    limits.backoffBaseMs = 700;
    start(limits);
    QVERIFY(m_server->addAccount(QStringLiteral("alice"), QStringLiteral("secret")) > 0);
    QVERIFY(m_server->addAccount(QStringLiteral("bob"), QStringLiteral("hunter2")) > 0);
    // The password travels as the hex MD5 of its text, inside the request path.
    const auto login = [&](const char *from, const char *account, const QByteArray &password) {
        return getFrom(m_server->serverPort(), QString::fromLatin1(from),
                       "/api.php/User/login/account/" + QByteArray(account) + "/password/" + md5(password));
    };
    const QByteArray ok = R"("status":"1")";
    const QByteArray wait = "Too many attempts";

    // A typo is not slowed.
    QVERIFY(login("127.0.0.2", "alice", "secrte").contains("account or password not correct"));
    QVERIFY(login("127.0.0.2", "alice", "secret").contains(ok));
    // Guessing at alice from many addresses holds alice back everywhere...
    for (const char *from : {"127.0.0.6", "127.0.0.7", "127.0.0.8"})
        QVERIFY(!login(from, "alice", "guess").contains(ok));
    QVERIFY(login("127.0.0.3", "alice", "secret").contains(wait));
    QVERIFY(login("127.0.0.3", "bob", "hunter2").contains(ok));
    // ...and guessing from one address at many accounts holds that address back.
    for (const char *account : {"carol", "dave", "erin"})
        QVERIFY(!login("127.0.0.2", account, "guess").contains(ok));
    QVERIFY(login("127.0.0.2", "bob", "hunter2").contains(wait));
    // The same holds where the form carries the password.
    QVERIFY(postFrom(m_server->serverPort(), QStringLiteral("127.0.0.2"), "/api.php/Device/download",
                     "account=bob&password=" + md5("hunter2"))
                .contains(wait));
    // The test expects the hold to be over after one base interval.
    QTest::qWait(limits.backoffBaseMs);
    QVERIFY(login("127.0.0.3", "alice", "secret").contains(ok));
}
void tst_CloudLimits::floodsBackOff_data()
{
    QTest::addColumn<QByteArray>("path");
    // Each attempt replaces %1 with its own number (10 + i), so no two attempts carry the same
    // form.
    QTest::addColumn<QByteArray>("form"); // %1: a number of its own for each attempt
    QTest::addColumn<bool>("perAccount"); // the account is held back from other addresses too
    QTest::newRow("registration") << QByteArray("/api.php/User/register")
                                  << QByteArray("account=user%1&password=pw") << false;
    QTest::newRow("anonymous feedback") << QByteArray("/api.php/Index/feedback/")
                                        << QByteArray("msg=hello%1&contact=c&system=s") << false;
    QTest::newRow("feedback") << QByteArray("/api.php/Feedback/add")
                              << QByteArray("account=alice&password=" + md5("secret") + "&msg=hi%1")
                              << true;
    QTest::newRow("activation of unknown devices")
        << QByteArray("/api.php/Device/active")
        << QByteArray("account=alice&password=" + md5("secret") + "&mac=02545600aa%1&devicepass=x")
        << true;
}

void tst_CloudLimits::floodsBackOff()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, form);
    QFETCH(bool, perAccount);
    CloudLimits limits;
    limits.backoffBaseMs = 700;
    start(limits);
    QVERIFY(m_server->addAccount(QStringLiteral("alice"), QStringLiteral("secret")) > 0);
    const auto send = [&](int i) {
        return postFrom(m_server->serverPort(), QStringLiteral("127.0.0.4"), path,
                        QByteArray(form).replace("%1", QByteArray::number(10 + i)));
    };
    // Attempts up to freeAttempts pass; the next one from the same address is held back.
    for (int i = 0; i < limits.freeAttempts; ++i)
        QVERIFY(!send(i).contains("Too many attempts"));
    QVERIFY(send(limits.freeAttempts).contains("Too many attempts"));
    // From a second address the form is held back only in rows that count per account as well as
    // per address.
    QCOMPARE(postFrom(m_server->serverPort(), QStringLiteral("127.0.0.5"), path,
                      QByteArray(form).replace("%1", "99"))
                 .contains("Too many attempts"),
             perAccount);
    // After one base interval the address may try again.
    QTest::qWait(limits.backoffBaseMs);
    QVERIFY(!send(limits.freeAttempts + 1).contains("Too many attempts"));
}

QTEST_GUILESS_MAIN(tst_CloudLimits)
#include "tst_cloudlimits.moc"
