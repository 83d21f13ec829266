// tavorin-cloud processes on one database: what a client was told is stored
// stays stored across kill -9 during write bursts, and (on PostgreSQL) two
// servers on one database answer for each other, relay through either and
// lose nothing of concurrent writes spread over both.

#include "CloudTestClient.h"
#include "CloudTestDatabase.h"
#include "DeviceRequest.h"
#include "Framing.h"
#include "MacAddress.h"
#include "SimDevice.h"
#include "SimServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <csignal>

namespace {

// Bound in milliseconds for a process to start, print its start-up line and die after SIGKILL, and
// the transfer time-out for each feedback post.
constexpr int WaitMs = 10000;
// The hex MD5 of the writers' password, sent with each feedback post. registerWriters() registers
// the plain text, so the test relies on the server accepting this hash for those accounts.
const QByteArray Password = md5Hex("writer-pw");

// One tavorin-cloud program on the test's database.
class CloudProgram
{
public:
    // Killing on destruction means a failed QVERIFY, which returns early, leaves no server process
    // behind.
    ~CloudProgram() { kill(); }

    // Starts the program with an empty config, system-chosen HTTP and relay ports and the test
    // database, then reads its first stdout line to learn both. Returns false if the program does
    // not start, exits before printing, or prints a line of another form.
    bool start(const QString &sqliteFile, const QStringList &more = {})
    {
        // Writes come fast from one address and one account: nothing is throttled here.
        const QStringList arguments = QStringList{QStringLiteral("--config"), QStringLiteral("/dev/null"),
                                                  QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                                  QStringLiteral("--relay-port"), QStringLiteral("0"),
                                                  QStringLiteral("--free-attempts"), QStringLiteral("1000000")}
            + CloudTestDatabase::programArguments(sqliteFile) + more;
        // Only stderr goes to the test's own stderr; stdout stays here so the start-up line can be
        // read.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TAVORIN_CLOUD_PATH), arguments);
        if (!m_process.waitForStarted(WaitMs))
            return false;
        static const QRegularExpression ports(QStringLiteral("HTTP on (\\S+), relay on port (\\d+)"));
        // Stops waiting as soon as the process exits, so a failed start does not cost the whole
        // WaitMs.
        const bool ready = QTest::qWaitFor([this] { return m_process.canReadLine() || m_process.state() != QProcess::Running; }, WaitMs);
        const auto match = ports.match(QString::fromUtf8(m_process.readLine()));
        if (!ready || !match.hasMatch())
            return false;
        m_baseUrl = match.captured(1);
        m_relayPort = quint16(match.captured(2).toUInt());
        return true;
    }

    void kill()
    {
        // SIGKILL rather than terminate(), so the server gets no chance to finish writes or close
        // its database before it dies.
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(WaitMs);
    }

    QString baseUrl() const { return m_baseUrl; }
    quint16 relayPort() const { return m_relayPort; }

private:
    QProcess m_process;
    QString m_baseUrl;
    quint16 m_relayPort = 0;
};

// A client that adds its feedback messages one after another, each to the
// next server of `baseUrls` in turn, and keeps those it was told are stored;
// it stops when a server is gone.
class FeedbackWriter : public QObject
{
public:
    // Sending starts in the constructor and continues from reply handlers, so the caller must keep
    // the event loop running, for example with qWaitFor, until done().
    FeedbackWriter(const QString &account, const QStringList &baseUrls, int count)
        : m_account(account)
        , m_baseUrls(baseUrls)
        , m_count(count)
    {
        m_nam.setTransferTimeout(WaitMs);
        sendNext();
    }

    // All sent, or the server is gone.
    bool done() const { return m_sent == m_count || m_serverGone; }
    // Messages the server answered with status "1", in the order sent. A message in flight at the
    // kill is missing here even if the server stored it.
    QStringList stored;

private:
    void sendNext()
    {
        // Ends the chain once all messages are sent or the last reply failed; nothing is sent
        // after a failed reply.
        if (done())
            return;
        const QString message = QStringLiteral("%1 #%2").arg(m_account).arg(m_sent);
        // Round-robin by message number: with two URLs, #0, #2, … go to the first server and #1,
        // #3, … to the second.
        QNetworkRequest request(QUrl(m_baseUrls.at(m_sent % m_baseUrls.size()) + QStringLiteral("/api.php/Feedback/add")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("account"), m_account);
        form.addQueryItem(QStringLiteral("password"), QString::fromLatin1(Password));
        form.addQueryItem(QStringLiteral("msg"), message);
        // One request at a time per writer: the next is sent only from this reply's finished
        // handler.
        QNetworkReply *reply = m_nam.post(request, form.query(QUrl::FullyEncoded).toLatin1());
        connect(reply, &QNetworkReply::finished, this, [this, reply, message] {
            const Json answer = Json::parse(reply->readAll().toStdString(), nullptr, false);
            if (answer.is_object() && str(answer["status"]) == u"1")
                stored.append(message);
            // Any network error on this reply, such as a refused connection after the kill, marks
            // the server gone. The message still counts as sent, and no further request follows.
            m_serverGone = reply->error() != QNetworkReply::NoError;
            reply->deleteLater();
            // Counted whether or not it was stored; m_sent also picks the message number and the
            // next server.
            ++m_sent;
            sendNext();
        });
    }

    QString m_account;
    QStringList m_baseUrls;
    int m_count;
    int m_sent = 0;
    bool m_serverGone = false;
    QNetworkAccessManager m_nam;
};

QString writerName(int i)
{
    return QStringLiteral("writer%1").arg(i);
}

// Registers `count` writers, spread over `baseUrls`, all at once.
bool registerWriters(int count, const QStringList &baseUrls)
{
    // All registrations are posted before any wait, so they reach the servers concurrently. Writer
    // i goes to server i modulo the number of URLs.
    QNetworkAccessManager nam;
    QList<QNetworkReply *> replies;
    for (int i = 0; i < count; ++i) {
        QNetworkRequest request(QUrl(baseUrls.at(i % baseUrls.size()) + QStringLiteral("/api.php/User/register")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        replies.append(nam.post(request, "account=" + writerName(i).toLatin1() + "&password=writer-pw"));
    }
    // Waits up to 60 s. If that runs out, the result is false, but every reply is still read and
    // deleted.
    const bool finished = QTest::qWaitFor([&] {
        return std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); });
    }, 60000);
    int registered = 0;
    for (QNetworkReply *reply : replies) {
        registered += str(Json::parse(reply->readAll().toStdString(), nullptr, false)["status"]) == u"1";
        delete reply;
    }
    // True only if every reply finished in time and each one answered with status "1".
    return finished && registered == count;
}

// Every feedback message in the database, through a connection of the test's own.
QStringList storedMessages(const QString &sqliteFile)
{
    QStringList messages;
    {
        // A connection of the test's own named "check". The query's result is not checked, so a
        // failed query gives an empty list.
        QSqlDatabase db = CloudTestDatabase::connection(QStringLiteral("check"), sqliteFile);
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT msg FROM feedback"));
        while (q.next())
            messages.append(q.value(0).toString());
    }
    // Runs after the scope has closed, so no QSqlDatabase copy of "check" is still alive and the
    // next call can add the name again.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return messages;
}

QString sqliteIntegrity(const QString &file)
{
    QString result;
    {
        QSqlDatabase db = CloudTestDatabase::connection(QStringLiteral("integrity"), file);
        QSqlQuery q(db);
        // SQLite reports "ok" for an intact file. The result stays empty if the query fails.
        if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
            result = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("integrity"));
    return result;
}

} // namespace

// Each test starts on an emptied PostgreSQL or, on SQLite, on a new file named after the test in a
// temporary directory kept for the whole run.
class tst_CloudDurability : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesSurviveKill();
    void twoServersAnswerForEachOther();
    void relayThroughEither();
    void concurrentWritesOverBothLoseNothing();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void tst_CloudDurability::init()
{
    // Fails the test at once if PostgreSQL cannot be emptied; on SQLite this always passes.
    QVERIFY(CloudTestDatabase::empty());
    // Example: writesSurviveKill gets cloud-writesSurviveKill.sqlite. On PostgreSQL, database()
    // ignores the file name.
    m_file = m_dir.filePath(QStringLiteral("cloud-%1.sqlite").arg(QLatin1String(QTest::currentTestFunction())));
}

void tst_CloudDurability::writesSurviveKill()
{
    QStringList acknowledged;
    // Three rounds of start, burst and kill on one database. Each round first checks that every
    // message acknowledged in all earlier rounds is present.
    for (int round = 0; round < 3; ++round) {
        CloudProgram program;
        QVERIFY(program.start(m_file));
        // Accounts are registered only once; later rounds rely on them having survived the kills.
        if (round == 0)
            QVERIFY(registerWriters(8, {program.baseUrl()}));
        // What was acknowledged before the last kill is all there.
        const QStringList before = storedMessages(m_file);
        const QSet<QString> stored(before.cbegin(), before.cend());
        for (const QString &message : std::as_const(acknowledged))
            QVERIFY2(stored.contains(message), qPrintable(message));

        std::vector<std::unique_ptr<FeedbackWriter>> writers;
        for (int i = 0; i < 8; ++i)
            writers.push_back(std::make_unique<FeedbackWriter>(writerName(i), QStringList{program.baseUrl()}, 400));
        const auto storedNow = [&] {
            qsizetype count = 0;
            for (const auto &writer : writers)
                count += writer->stored.size();
            return count;
        };
        // storedNow counts only this round's new writers; the kill waits for at least 40, 80, then
        // 120 of their messages to be acknowledged.
        QVERIFY(QTest::qWaitFor([&] { return storedNow() >= 40 * (round + 1); }, 60000));
        program.kill(); // in the middle of the burst
        // After the kill, each writer's in-flight post fails, which sets done().
        QVERIFY(QTest::qWaitFor([&] {
            return std::all_of(writers.cbegin(), writers.cend(), [](const auto &w) { return w->done(); });
        }, 60000));
        // Only acknowledged messages are carried forward. Messages stored but never acknowledged
        // may sit in the database without being required.
        for (const auto &writer : writers)
            acknowledged += writer->stored;
        // On SQLite it also checks that the kill left the file intact.
        if (!CloudTestDatabase::onPostgres())
            QCOMPARE(sqliteIntegrity(m_file), QStringLiteral("ok"));
    }
    // The last check runs after the third kill, with no server running.
    const QStringList stored = storedMessages(m_file);
    for (const QString &message : std::as_const(acknowledged))
        QVERIFY2(stored.contains(message), qPrintable(message));
}

void tst_CloudDurability::twoServersAnswerForEachOther()
{
    // Two processes can share only the PostgreSQL database, so the remaining tests skip on SQLite.
    if (!CloudTestDatabase::onPostgres())
        QSKIP("two servers share a PostgreSQL database");
    CloudProgram first;
    CloudProgram second;
    QVERIFY(first.start(m_file));
    // Both processes connect to the same database; m_file is not used on PostgreSQL.
    QVERIFY(second.start(m_file));
    CloudTestClient one(first.baseUrl());
    CloudTestClient two(second.baseUrl());

    // Registers through the first server; the second must then refuse the same name with status
    // "0".
    QCOMPARE(str(one.post(QStringLiteral("/api.php/User/register"), {{"account", "shared"}, {"password", "pw-1"}})
                     .json()["status"]),
             u"1");
    // The name is taken on the other server too.
    QCOMPARE(str(two.post(QStringLiteral("/api.php/User/register"), {{"account", "shared"}, {"password", "pw-2"}})
                     .json()["status"]),
             u"0");
    // Signs in to "shared" through the given server with the MD5 of the given password.
    const auto login = [](CloudTestClient &client, const char *password) {
        return client.get(QStringLiteral("/api.php/User/login/account/shared/password/") + QString::fromLatin1(md5Hex(password)))
            .json();
    };
    QCOMPARE(str(login(two, "pw-1")["status"]), u"1");
    // A password changed through one server is the password on the other.
    QCOMPARE(str(two.get(QStringLiteral("/api.php/User/edit/account/shared/password/%1/id/1/newpassword/pw-3")
                             .arg(QString::fromLatin1(md5Hex("pw-1"))))
                     .json()["status"]),
             u"1");
    // The old password now fails through the server that did not make the change.
    QCOMPARE(str(login(one, "pw-1")["status"]), u"0");
    const Json reply = login(one, "pw-3");
    QCOMPARE(str(reply["status"]), u"1");
    // Two successful sign-ins came before, one through each server; the refused attempt with the
    // old password does not add to the count.
    QCOMPARE(str(reply["data"]["login_count"]), u"2"); // one sign-in on each
}

void tst_CloudDurability::relayThroughEither()
{
    if (!CloudTestDatabase::onPostgres())
        QSKIP("two servers share a PostgreSQL database");
    // The demo's first device, served here; each server reaches it itself.
    SimServer sim;
    SimDeviceConfig config;
    bool ok = false;
    config.mac = MacAddress::parse(QStringLiteral("02-54-56-00-00-01"), &ok);
    config.password = QStringLiteral("velto");
    SimDevice *device = sim.addDevice(config);
    // Tells each server the simulator's TCP port for the device, giving its MAC without dashes.
    const QStringList reach{QStringLiteral("--device"),
                            QStringLiteral("025456000001=127.0.0.1:%1").arg(sim.tcpPort(0))};
    CloudProgram first;
    CloudProgram second;
    // Only the first server seeds the demo data; the second reads it from the shared database.
    QVERIFY(first.start(m_file, reach + QStringList{QStringLiteral("--seed-demo")}));
    QVERIFY(second.start(m_file, reach));

    // Each server switches its own output on.
    for (const int output : {1, 2}) {
        QTcpSocket client;
        // Output 1 is switched through the first server's relay port and output 2 through the
        // second's.
        client.connectToHost(QHostAddress::LocalHost, (output == 1 ? first : second).relayPort());
        // The relay password line and the framed output-on request go out in one write.
        client.write("velto\r\n" + Framing::packRequest(DeviceRequest::outputOn(output)));
        QByteArray received;
        QVERIFY(QTest::qWaitFor([&] {
            received += client.readAll();
            // Collects the reply until more than two bytes have arrived, then checks that they
            // begin with OK.
            return received.size() > 2;
        }, WaitMs));
        QVERIFY(received.startsWith("OK"));
        // outputs() is zero-based, so output 1 is index 0. The switch must reach the simulated
        // device itself, not just be acknowledged.
        QTRY_VERIFY_WITH_TIMEOUT(device->outputs().value(output - 1), WaitMs);
    }
}

void tst_CloudDurability::concurrentWritesOverBothLoseNothing()
{
    if (!CloudTestDatabase::onPostgres())
        QSKIP("two servers share a PostgreSQL database");
    constexpr int Clients = 20;
    // 20 clients with 50 writes each: 1000 messages, each expected exactly once in the database.
    constexpr int Writes = 50;
    CloudProgram first;
    CloudProgram second;
    QVERIFY(first.start(m_file));
    QVERIFY(second.start(m_file));
    const QStringList both{first.baseUrl(), second.baseUrl()};
    QVERIFY(registerWriters(Clients, both));

    std::vector<std::unique_ptr<FeedbackWriter>> writers;
    for (int i = 0; i < Clients; ++i) {
        // Half the clients begin on the second server.
        const QStringList order = i % 2 ? QStringList{both[1], both[0]} : both;
        writers.push_back(std::make_unique<FeedbackWriter>(writerName(i), order, Writes));
    }
    QVERIFY(QTest::qWaitFor([&] {
        return std::all_of(writers.cbegin(), writers.cend(), [](const auto &w) { return w->done(); });
    }, 120000));
    QStringList acknowledged;
    for (const auto &writer : writers)
        acknowledged += writer->stored;
    // All 1000 posts must be acknowledged; any refused or failed write fails here.
    QCOMPARE(acknowledged.size(), Clients * Writes); // none refused
    QStringList stored = storedMessages(m_file);
    stored.sort();
    acknowledged.sort();
    // Sorted lists are equal only if no acknowledged message is missing and no row is duplicated.
    QCOMPARE(stored, acknowledged); // each once
}

QTEST_GUILESS_MAIN(tst_CloudDurability)
#include "tst_cloud_durability.moc"
