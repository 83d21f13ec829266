// TcpClient against an in-process server on 127.0.0.1, and DurationCheck.

#include "DurationCheck.h"
#include "TcpClient.h"
#include "TestCertificate.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace {

// Records the client's events in the order they arrive.
struct EventLog : QObject {
    // One string per signal in arrival order, with error codes as "error N" using the enum's
    // integer value, so a test can compare a whole sequence at once.
    QStringList events;
    // Each received signal stays a separate element, so a test can check both the joined stream
    // and how many deliveries it took.
    QList<QByteArray> received;

    // Each connection uses the log as its context object, so the lambdas are dropped when the log
    // is destroyed, which here happens before the client is.
    explicit EventLog(TcpClient &client)
    {
        connect(&client, &TcpClient::connecting, this, [this] { events << u"connecting"_s; });
        connect(&client, &TcpClient::connected, this, [this] { events << u"connect"_s; });
        connect(&client, &TcpClient::disconnected, this, [this] { events << u"disconnect"_s; });
        connect(&client, &TcpClient::errorOccurred, this, [this](TcpError code) {
            events << u"error %1"_s.arg(int(code));
        });
        connect(&client, &TcpClient::received, this, [this](const QByteArray &bytes) {
            events << u"receive"_s;
            received << bytes;
        });
    }
};

// A port of 127.0.0.1 that stays taken, by a socket that does not listen:
// connecting to it is refused, and no other program can start listening on
// it meanwhile.
struct RefusedPort {
    // Port 0 lets the system choose any free port; port() reads back the one it picked.
    RefusedPort() { holder.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return holder.localPort(); }
    QTcpSocket holder;
};

// Reads an integer option straight from the descriptor; value starts at -1, so a failed getsockopt
// shows as -1 rather than as a real setting.
int intOption(qintptr fd, int level, int name)
{
    int value = -1;
    socklen_t size = sizeof value;
    ::getsockopt(int(fd), level, name, &value, &size);
    return value;
}

// The time fakeClock reports while it is installed in DurationCheck; tests move it by hand so
// elapsed times are exact.
qint64 fakeNow = 0;
qint64 fakeClock()
{
    return fakeNow;
}

} // namespace

class tst_TcpClient : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, so every test gets a fresh plain server on a system-chosen
    // port; cleanup closes it so the next init can listen again.
    void init()
    {
        QVERIFY(server.listen(QHostAddress::LocalHost));
    }
    void cleanup()
    {
        server.close();
    }

    void connectsAndExchangesBytes()
    {
        TcpClient client;
        EventLog log(client);
        // connectToHost returns true once an attempt has started; the events come later from the
        // event loop, hence QTRY_COMPARE.
        QVERIFY(client.connectToHost(u"127.0.0.1"_s, server.serverPort()));
        QTRY_COMPARE(log.events, (QStringList{u"connecting"_s, u"connect"_s}));
        QVERIFY(client.isConnected());
        QTcpSocket *peer = acceptPeer();

        QVERIFY(client.sendLine(u"abc"_s));
        // sendLine adds CR LF, so "abc" becomes 5 bytes, and the 3 raw bytes from send make the 8
        // expected; 0xAA checks that send passes non-ASCII bytes unchanged.
        QVERIFY(client.send(QByteArray("\x55\xAA\x01", 3)));
        QTRY_COMPARE(peer->bytesAvailable(), 8);
        QCOMPARE(peer->readAll(), QByteArray("abc\r\n\x55\xAA\x01", 8));

        // The test expects these 30 bytes as a single received signal.
        const QByteArray thirty(30, '\x5A');
        peer->write(thirty);
        QTRY_COMPARE(log.received.size(), 1);
        QCOMPARE(log.received.first(), thirty);
    }

    // With TLS the link is connected once the server proved itself by the
    // CloudTls rules; a server this process does not trust ends the attempt
    // like a refused connection, with a warning that says why.
    void tlsConnectsOnlyToATrustedServer_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted") << true;
        QTest::newRow("not trusted") << false;
    }
    void tlsConnectsOnlyToATrustedServer()
    {
        QFETCH(bool, trusted);
        const TestCertificate certificate;
        QVERIFY(certificate.isValid());
        QSslConfiguration serverSide = QSslConfiguration::defaultConfiguration();
        serverSide.setLocalCertificate(certificate.certificate());
        QFile keyFile(certificate.keyFile());
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        serverSide.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
        QSslServer tls;
        tls.setSslConfiguration(serverSide);
        QVERIFY(tls.listen(QHostAddress::LocalHost));
        // The trusted row holds a CertificateTrust for the test certificate until the test ends;
        // the other row leaves it empty and instead expects a warning naming host, port and "TLS
        // refused".
        std::optional<CertificateTrust> trust;
        if (trusted)
            trust.emplace(certificate.certificate());
        else
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^127\\.0\\.0\\.1:%1: TLS refused: "_s.arg(tls.serverPort())));

        TcpClient client;
        EventLog log(client);
        // The third argument asks for TLS on this attempt.
        QVERIFY(client.connectToHost(u"127.0.0.1"_s, tls.serverPort(), true));
        if (!trusted) {
            // An untrusted server gives the same events as a refused port: connecting, then error
            // 3, with no connect and no disconnect.
            QTRY_COMPARE(log.events, (QStringList{u"connecting"_s, u"error 3"_s}));
            QTest::qWait(100); // nothing more: no close of a link that never stood
            QCOMPARE(log.events.size(), 2);
            QVERIFY(!client.isConnected());
            return;
        }
        QTRY_COMPARE(log.events, (QStringList{u"connecting"_s, u"connect"_s}));
        QVERIFY(client.isConnected());
        // The TLS peer comes from the separate QSslServer, so it is polled here; acceptPeer only
        // reads the plain server.
        QTRY_VERIFY(tls.hasPendingConnections());
        QTcpSocket *peer = tls.nextPendingConnection();
        QVERIFY(client.sendLine(u"abc"_s));
        QTRY_COMPARE(peer->bytesAvailable(), 5);
        QCOMPARE(peer->readAll(), QByteArray("abc\r\n"));
        peer->write("OK");
        QTRY_COMPARE(log.received.value(0), QByteArray("OK"));

        // The same client goes plain again for a plain server.
        QVERIFY(client.connectToHost(u"127.0.0.1"_s, server.serverPort()));
        QTRY_VERIFY(client.isConnected());
        QTcpSocket *plainPeer = acceptPeer();
        QVERIFY(plainPeer);
        QVERIFY(client.sendLine(u"plain"_s));
        QTRY_COMPARE(plainPeer->bytesAvailable(), 7);
        QCOMPARE(plainPeer->readAll(), QByteArray("plain\r\n"));
    }

    // A closed or reset link is reported once, after what arrived before.
    void peerCloseReportsDisconnect_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("close") << false;
        QTest::newRow("reset") << true;
    }

    void peerCloseReportsDisconnect()
    {
        QFETCH(bool, reset);
        TcpClient client;
        EventLog log(client);
        client.connectToHost(u"127.0.0.1"_s, server.serverPort());
        QTRY_VERIFY(client.isConnected());
        QTcpSocket *peer = acceptPeer();
        peer->write("bye");
        QTRY_COMPARE(log.received, QList<QByteArray>{"bye"});
        if (reset) {
            // SO_LINGER on with a zero time makes abort() end the link with a reset instead of a
            // normal close.
            const linger abortive{1, 0};
            ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            peer->abort();
        } else {
            peer->disconnectFromHost();
        }
        // Waits for four events, then 50 ms more so a second disconnect or a late error would
        // show; "receive" must come before "disconnect".
        QTRY_COMPARE(log.events.size(), 4);
        QTest::qWait(50);
        QCOMPARE(log.events, (QStringList{u"connecting"_s, u"connect"_s, u"receive"_s, u"disconnect"_s}));
        QVERIFY(!client.isConnected());
        // Once disconnected, sendLine returns false.
        QVERIFY(!client.sendLine(u"late"_s));
    }

    // More than one read takes arrives whole and in order, over several deliveries.
    void aLongStreamArrivesWhole()
    {
        TcpClient client;
        EventLog log(client);
        client.connectToHost(u"127.0.0.1"_s, server.serverPort());
        QTRY_VERIFY(client.isConnected());
        QTcpSocket *peer = acceptPeer();
        QByteArray stream;
        // Numbers separated by spaces until the stream is at least three times ReadBufferSize, so
        // the client must read more than once; the numbering makes any loss or reordering show in
        // the compare.
        for (int i = 0; stream.size() < 3 * TcpClient::ReadBufferSize; ++i)
            stream += QByteArray::number(i) + ' ';
        peer->write(stream);
        QByteArray arrived;
        // Joins all deliveries on each poll and stops once at least the whole stream has arrived.
        QTRY_VERIFY((arrived = log.received.join()).size() >= stream.size());
        QCOMPARE(arrived, stream);
        QVERIFY(log.received.size() > 1);
        QVERIFY(client.isConnected());
    }

    void reconnectClosesTheOldLinkFirst()
    {
        TcpClient client;
        EventLog log(client);
        client.connectToHost(u"127.0.0.1"_s, server.serverPort());
        QTRY_VERIFY(client.isConnected());
        // Clearing keeps only the reconnect's events: the old link's disconnect must come before
        // the new attempt's connecting.
        log.events.clear();
        client.connectToHost(u"127.0.0.1"_s, server.serverPort());
        QTRY_COMPARE(log.events, (QStringList{u"disconnect"_s, u"connecting"_s, u"connect"_s}));
    }

    void failedAttemptsReportAnError_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("refusedPort");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QStringList>("events");
        // A refused port starts an attempt (true) and then fails with error 3; an empty host makes
        // connectToHost return false and emit only error 0, with no connecting.
        QTest::newRow("nothing listens") << u"127.0.0.1"_s << true << true
                                         << QStringList{u"connecting"_s, u"error 3"_s};
        QTest::newRow("no host") << QString() << false << false << QStringList{u"error 0"_s};
    }
    void failedAttemptsReportAnError()
    {
        QFETCH(QString, host);
        QFETCH(bool, refusedPort);
        QFETCH(bool, started);
        QFETCH(QStringList, events);
        // Built in both rows, but the empty-host row passes the live server's port, so its failure
        // comes from the missing host alone.
        const RefusedPort refused;
        TcpClient client;
        EventLog log(client);
        QCOMPARE(client.connectToHost(host, refusedPort ? refused.port() : server.serverPort()), started);
        QTRY_COMPARE(log.events, events);
        // The extra 50 ms shows nothing further arrives after the expected events.
        QTest::qWait(50);
        QCOMPARE(log.events, events);
        QVERIFY(!client.isConnected());
    }

    // Dropping an attempt must stop it: a late connect would send the
    // password of a session that no longer wants the link.
    void disconnectDropsAPendingAttempt()
    {
        TcpClient client;
        EventLog log(client);
        client.connectToHost(u"127.0.0.1"_s, server.serverPort());
        client.disconnectFromHost();
        // Nothing is left that could report later: no attempt under way and
        // no time-out counting (past the time-out nothing has been said).
        QCOMPARE(client.socket()->state(), QAbstractSocket::UnconnectedState);
        // Waiting past ConnectTimeoutMs plus a margin would reveal any time-out still armed.
        QTest::qWait(TcpClient::ConnectTimeoutMs + 200);
        QCOMPARE(log.events, QStringList{u"connecting"_s});
        QVERIFY(!client.isConnected());
    }

    void keepAliveUsesTheDeviceTimes()
    {
        TcpClient client;
        client.connectToHost(u"127.0.0.1"_s, server.serverPort());
        QTRY_VERIFY(client.isConnected());
        // The descriptor is read once and checked after each call, so setKeepAlive is expected to
        // change options on the open socket in place.
        const qintptr fd = client.socket()->socketDescriptor();
        client.setKeepAlive(true);
        QCOMPARE(intOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
        // Linux counts TCP_KEEPIDLE and TCP_KEEPINTVL in seconds: 3 s idle before the first probe,
        // then 1 s between probes.
        QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 3);
        QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), 1);
        client.setKeepAlive(false);
        QCOMPARE(intOption(fd, SOL_SOCKET, SO_KEEPALIVE), 0);
        client.setKeepAlive(true);
        // Keep-alive is on again here, and disconnecting is expected to clear what keepAlive()
        // reports.
        client.disconnectFromHost();
        QVERIFY(!client.keepAlive());
    }

    void timeStateComparesWithTheInterval_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<bool>("state");
        // Around an interval of 1200: exactly 1200 is not exceeded but 1201 is, so the comparison
        // is strictly greater than.
        QTest::newRow("500 ms") << qint64(500) << false;
        QTest::newRow("exactly 1200 ms") << qint64(1200) << false;
        QTest::newRow("1201 ms") << qint64(1201) << true;
        QTest::newRow("1300 ms") << qint64(1300) << true;
    }
    void timeStateComparesWithTheInterval()
    {
        QFETCH(qint64, elapsed);
        QFETCH(bool, state);
        // setClock is a static call, so it changes the time source for every DurationCheck until
        // it is reset to nullptr.
        DurationCheck::setClock(fakeClock);
        DurationCheck timer(1200);
        fakeNow = 10'000;
        timer.start();
        // Right after start, with no fake time passed, exceeded() is expected to be true.
        QVERIFY(timer.exceeded());
        fakeNow += elapsed;
        timer.stop();
        // The clock is reset before exceeded() is read, so the result must come from the duration
        // fixed at stop().
        DurationCheck::setClock(nullptr);
        QCOMPARE(timer.exceeded(), state);
    }

private:
    // Returns a connection already queued, or waits up to 2 s for one and returns nullptr on
    // time-out; reparenting makes the test object the peer's owner instead of the server.
    QTcpSocket *acceptPeer()
    {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(2000))
            return nullptr;
        QTcpSocket *peer = server.nextPendingConnection();
        peer->setParent(this);
        return peer;
    }

    QTcpServer server;
};

// Runs under QCoreApplication, since no widgets are involved.
QTEST_GUILESS_MAIN(tst_TcpClient)
#include "tst_tcpclient.moc"
