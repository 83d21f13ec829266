// tavorin-cloud's HTTP API over 127.0.0.1: reply member order and content of
// every operation, account flows with salted hashes at rest, activation
// reasons, device management with picture upload, feedback, pages and faults.

#include "ActivationCode.h"
#include "CloudRequestLog.h"
#include "CloudServer.h"
#include "CloudTestClient.h"
#include "CloudTestDatabase.h"

#include <QFile>
#include <QImage>
#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <numeric>

namespace {

// Login paths and forms send this MD5 hex digest as the password, while registration forms send
// the plain text.
const QByteArray DemoDigest = md5Hex("demo123");
const QString DemoMac = QStringLiteral("025456000001");
const QString FreeMac = QStringLiteral("025456000003"); // known to the demo, not activated

// Expected member order of replies, with and without a data member.
const QStringList Head = {QStringLiteral("status"), QStringLiteral("info"), QStringLiteral("data")};
const QStringList HeadOnly = {QStringLiteral("status"), QStringLiteral("info")};

// Splits on single spaces; a doubled space would give an empty field name.
QStringList fields(const char *names)
{
    return QString::fromLatin1(names).split(u' ');
}

// Member order of the account record returned by login.
const QStringList UserFields = fields(
    "id account nickname password bind_account last_login_time last_login_ip login_count verify "
    "email name tel address remark create_time update_time status type_id admininfo newscount "
    "newstime feedbackcount");
const QStringList DeviceFields =
    fields("id mac name pass func _type hardver softver img status uid create_time");
// As DeviceFields but without img: the record returned by a successful activation.
const QStringList ActiveFields =
    fields("id mac name pass func _type hardver softver status uid create_time");
const QStringList NewsFields = fields("id img status title create_time weburl");
const QStringList ProductFields = fields("id sn name img create_time imgtime weburl");
const QStringList FeedbackFields =
    fields("id uid msg contact System _type create_time read_time status");

QString path(const char *text)
{
    return QString::fromLatin1(text);
}

// The account is percent-encoded because it is a single path segment; the hex digest needs no
// encoding.
QString loginPath(const QString &account, const QByteArray &digest)
{
    return QStringLiteral("/api.php/User/login/account/%1/password/%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(account)), QString::fromLatin1(digest));
}

// Extra fields come after account and password, in the order given.
FormFields demoForm(const FormFields &more = {})
{
    return FormFields{{"account", "demo"}, {"password", DemoDigest}} + more;
}

CloudFault fault(const char *text)
{
    return CloudFault::parse(QString::fromLatin1(text)).value();
}

// True when every member value is a JSON string; an empty object also counts as true.
bool allStrings(const Json &object)
{
    for (const auto &item : object.items()) {
        if (!item.value().is_string())
            return false;
    }
    return true;
}

// A solid red PNG encoded in memory, used as an upload that the server is expected to serve back
// as a JPEG of the same size.
QByteArray pngPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

// init() seeds the demo data, so every test starts with the account "demo", its devices, and the
// seeded news, products and feedback.
class tst_CloudServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void memberOrder_data();
    void memberOrder();
    void accountFlow();
    void signInsTogetherEachStoredBeforeTheirReply();
    void digestOnlyInDatabaseFile();
    void firstSchemaMigratesInPlace();
    void passwordsTheDigestCannotTellApartRefused_data();
    void passwordsTheDigestCannotTellApartRefused();
    void escapedAccountInPath();
    void invalidUtf8Refused_data();
    void invalidUtf8Refused();
    void activationReasons_data();
    void activationReasons();
    void storageFailuresAreRefusals();
    void deviceChangeRemoveAndActivateAgain();
    void pictureUploadIsServedBack();
    void feedbackConversation();
    void anonymousFeedback();
    void pagesAndPictures_data();
    void pagesAndPictures();
    void faults_data();
    void faults();
    void pathFaultOnlyHitsItsPath();
    void stallEndsWithinClientTimeout();
    void serverEndsWhileReplyHeld();
    void hostHeaderShapesAddresses_data();
    void hostHeaderShapesAddresses();
    void requestsAsSeen();

private:
    std::unique_ptr<CloudServer> m_server;
    // Records the requests the server saw; it is made before the database opens and the server
    // listens, so it catches every request.
    std::unique_ptr<CloudRequestLog> m_requests;
    std::unique_ptr<CloudTestClient> m_client;
};

void tst_CloudServer::init()
{
    m_server = std::make_unique<CloudServer>();
    m_requests = std::make_unique<CloudRequestLog>(*m_server);
    QVERIFY(CloudTestDatabase::open(*m_server));
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
    QVERIFY(m_server->seedDemo());
    m_client = std::make_unique<CloudTestClient>(m_server->baseUrl());
}

void tst_CloudServer::cleanup()
{
    m_client.reset();
    m_server.reset();
}

// dataFields empty means the reply has no data member; list says whether data is an array of
// records or a single record.
void tst_CloudServer::memberOrder_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<QString>("path");
    QTest::addColumn<FormFields>("form");
    QTest::addColumn<QStringList>("dataFields"); // empty: no data member
    QTest::addColumn<bool>("list");
    QTest::addColumn<QString>("status");

    const QString digest = QString::fromLatin1(DemoDigest);
    QTest::newRow("productlist") << false << path("/api.php/Index/productlist") << FormFields{}
                                 << ProductFields << true << "1";
    QTest::newRow("newslist") << false << path("/api.php/Index/newslist") << FormFields{}
                              << NewsFields << true << "1";
    QTest::newRow("login") << false << loginPath(QStringLiteral("demo"), DemoDigest) << FormFields{}
                           << UserFields << false << "1";
    QTest::newRow("download") << true << path("/api.php/Device/download") << demoForm()
                              << DeviceFields << true << "1";
    QTest::newRow("feedlist") << false
                              << QStringLiteral("/api.php/Feedback/feedlist/account/demo/password/")
                                     + digest
                              << FormFields{} << FeedbackFields << true << "1";
    // The activation code for FreeMac; its proof is made from "velto3", FreeMac's device password
    // in the demo data.
    const QByteArray code = ActivationCode::forMac(FreeMac).toLatin1();
    QTest::newRow("activate") << true << path("/api.php/Device/active")
                              << demoForm({{"mac", FreeMac.toLatin1()}, {"devicepass", code},
                                           {"proof", ActivationCode::possessionProof(QStringLiteral("velto3"), FreeMac, QStringLiteral("demo")).toLatin1()}})
                              << ActiveFields << false << "1";
    QTest::newRow("register") << true << path("/api.php/User/register")
                              << FormFields{{"account", "newbie"}, {"password", "pw"}}
                              << QStringList{} << false << "1";
    QTest::newRow("refusal") << false << loginPath(QStringLiteral("demo"), md5Hex("wrong"))
                             << FormFields{} << QStringList{} << false << "0";
}

// Checks only member names, their order and that values are strings. A single record is wrapped in
// an array so that the same loop checks both shapes.
void tst_CloudServer::memberOrder()
{
    QFETCH(bool, post);
    QFETCH(QString, path);
    QFETCH(FormFields, form);
    QFETCH(QStringList, dataFields);
    QFETCH(bool, list);
    QFETCH(QString, status);

    const HttpResult result = post ? m_client->post(path, form) : m_client->get(path);
    QCOMPARE(result.status, 200);
    QVERIFY(result.contentType.startsWith("application/json"));
    const Json reply = result.json();
    QVERIFY(reply.is_object());
    QCOMPARE(keysOf(reply), dataFields.isEmpty() ? HeadOnly : Head);
    QVERIFY(reply["status"].is_string() && reply["info"].is_string());
    QCOMPARE(str(reply["status"]), status);
    if (dataFields.isEmpty())
        return;
    const Json &data = reply["data"];
    QCOMPARE(data.is_array(), list);
    const Json records = list ? data : Json::array({data});
    QVERIFY(!records.empty());
    for (const Json &record : records) {
        QCOMPARE(keysOf(record), dataFields);
        QVERIFY(allStrings(record));
    }
}

void tst_CloudServer::accountFlow()
{
    // Field values with a space, "&", "=" and "%" check that form encoding survives the round
    // trip.
    const FormFields registration{{"account", "alice"}, {"password", "pa ss"}, {"nickname", "Al"},
                                  {"email", "a@example.com"}, {"remark", "r&d = 100%"}};
    HttpResult r = m_client->post(path("/api.php/User/register"), registration);
    QCOMPARE(str(r.json()["status"]), u"1");
    // The same registration a second time is refused because the account exists.
    r = m_client->post(path("/api.php/User/register"), registration);
    QCOMPARE(str(r.json()["status"]), u"0");
    QCOMPARE(str(r.json()["info"]), u"Account already exists!");

    r = m_client->get(loginPath(QStringLiteral("alice"), md5Hex("pa ss")));
    Json data = r.json()["data"];
    QCOMPARE(str(data["account"]), u"alice");
    QCOMPARE(str(data["remark"]), u"r&d = 100%");
    QCOMPARE(str(data["login_count"]), u"1");
    // The login before this one: none yet, then the first.
    QCOMPARE(str(data["last_login_ip"]), u"");
    QCOMPARE(str(data["last_login_time"]), u"0");
    data = m_client->get(loginPath(QStringLiteral("alice"), md5Hex("pa ss"))).json()["data"];
    QCOMPARE(str(data["login_count"]), u"2");
    // The second login shows the address and time of the first one.
    QCOMPARE(str(data["last_login_ip"]), u"127.0.0.1");
    QVERIFY(str(data["last_login_time"]).toLongLong() > 0);
    const QByteArray id = str(data["id"]).toLatin1();

    const FormFields edit{{"account", "alice"}, {"password", md5Hex("pa ss")}, {"id", id},
                          {"nickname", "Alice"}, {"tel", "555"}};
    QCOMPARE(str(m_client->post(path("/api.php/User/edit"), edit).json()["status"]), u"1");
    FormFields otherId = edit;
    // Index 2 is the "id" field; an edit that names another id than the signed-in account's is
    // refused.
    otherId[2].second = "999";
    r = m_client->post(path("/api.php/User/edit"), otherId);
    QCOMPARE(str(r.json()["info"]), u"Not allowed to Edit!");

    // A password change over a GET path; newpassword is the plain text "n3w", and later logins
    // send md5Hex("n3w").
    const QString change = QStringLiteral("/api.php/User/edit/account/alice/password/%1/id/%2/"
                                          "newpassword/n3w")
                               .arg(QString::fromLatin1(md5Hex("pa ss")), QString::fromLatin1(id));
    QCOMPARE(str(m_client->get(change).json()["status"]), u"1");
    r = m_client->get(loginPath(QStringLiteral("alice"), md5Hex("pa ss")));
    QCOMPARE(str(r.json()["status"]), u"0");
    QCOMPARE(str(r.json()["info"]), u"account or password not correct");
    data = m_client->get(loginPath(QStringLiteral("alice"), md5Hex("n3w"))).json()["data"];
    QCOMPARE(str(data["nickname"]), u"Alice");
    QCOMPARE(str(data["tel"]), u"555");
    QCOMPARE(str(data["email"]), u""); // absent from the edit form: emptied, as the form says
    // 3: the two logins before the edit plus this one; the refused login with the old password is
    // not counted.
    QCOMPARE(str(data["login_count"]), u"3");
}

void tst_CloudServer::signInsTogetherEachStoredBeforeTheirReply()
{
    // Sign-ins that arrive at once share a commit of their records: each
    // counts, each reply shows its own count, and no reply leaves before
    // the record it shows is in the database.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cloud.sqlite"));
    CloudServer server;
    // The file is shared with a second connection, reader, that sees only what has been committed.
    QVERIFY(server.openDatabase(CloudTestDatabase::database(file)));
    QVERIFY(server.listen());
    QVERIFY(server.addAccount(QStringLiteral("crowd"), QStringLiteral("pw")) > 0);
    const QString readerName = QStringLiteral("crowdReader");
    QSqlDatabase reader = CloudTestDatabase::connection(readerName, file);
    QVERIFY(reader.isOpen());
    // -1 when the row is missing.
    const auto storedCount = [&] {
        QSqlQuery q(reader);
        q.exec(QStringLiteral("SELECT login_count FROM accounts WHERE account = 'crowd'"));
        return q.next() ? q.value(0).toInt() : -1;
    };

    constexpr int SignIns = 12;
    // Raw HTTP over twelve sockets, so all the sign-ins reach the server together.
    const QByteArray request = "GET " + loginPath(QStringLiteral("crowd"), md5Hex("pw")).toLatin1()
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    QList<int> shown;
    QList<int> storedWhenShown;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < SignIns; ++i) {
        auto *socket = sockets.emplace_back(std::make_unique<QTcpSocket>()).get();
        // The handler's context is its own socket, so it goes away with the socket.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            // peek leaves the bytes in place until the whole body parses. Parsing with exceptions
            // off gives a discarded value for partial JSON, and with no header end yet found
            // indexOf gives -1, so body is 3.
            const QByteArray reply = socket->peek(socket->bytesAvailable());
            const qsizetype body = reply.indexOf("\r\n\r\n") + 4;
            const Json json = Json::parse(reply.mid(body).toStdString(), nullptr, false);
            if (body < 4 || json.is_discarded())
                return; // not all there yet
            socket->readAll();
            shown.append(str(json["data"]["login_count"]).toInt());
            // The stored count read at the moment the reply is seen must be at least what the
            // reply shows.
            storedWhenShown.append(storedCount());
        });
        socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
        socket->write(request);
    }
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), SignIns, 5000);
    for (int i = 0; i < SignIns; ++i)
        QVERIFY2(storedWhenShown.at(i) >= shown.at(i), qPrintable(QStringLiteral("reply %1 showed %2, stored %3")
                                                                  .arg(i).arg(shown.at(i)).arg(storedWhenShown.at(i))));
    // Sorted, the counts must be exactly 1 to 12: every sign-in was counted, and no two replies
    // showed the same count.
    std::sort(shown.begin(), shown.end());
    QList<int> each(SignIns);
    std::iota(each.begin(), each.end(), 1);
    QCOMPARE(shown, each);
    QCOMPARE(storedCount(), SignIns);
    // The handle is released before removeDatabase, which Qt expects when a connection is removed.
    reader = {};
    QSqlDatabase::removeDatabase(readerName);
}

void tst_CloudServer::digestOnlyInDatabaseFile()
{
    if (CloudTestDatabase::onPostgres())
        QSKIP("reads the bytes of an SQLite file");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cloud.sqlite"));
    {
        CloudServer server;
        QVERIFY(server.openDatabase(file));
        QVERIFY(server.listen());
        CloudTestClient client(server.baseUrl());
        const FormFields form{{"account", "bob"}, {"password", "Plain-Secret-77"}};
        QCOMPARE(str(client.post(path("/api.php/User/register"), form).json()["status"]), u"1");
        // id 1: bob is the first account in this fresh file.
        const QString change =
            QStringLiteral("/api.php/User/edit/account/bob/password/%1/id/1/newpassword/Other-Secret-88")
                .arg(QString::fromLatin1(md5Hex("Plain-Secret-77")));
        QCOMPARE(str(client.get(change).json()["status"]), u"1");
    }
    QFile db(file);
    QVERIFY(db.open(QIODevice::ReadOnly));
    const QByteArray bytes = db.readAll();
    // Neither the plain passwords nor their MD5 digests appear anywhere in the file's bytes,
    // before or after the change.
    for (const char *secret : {"Plain-Secret-77", "Other-Secret-88"}) {
        QVERIFY(!bytes.contains(secret));
        QVERIFY(!bytes.contains(md5Hex(secret)));
    }

    // The schema is there on the next start, with the account in it; what
    // the file holds of the password does not sign in, the password does.
    CloudServer again;
    CloudLimits guessesAllowed;
    // Ten free attempts, so the refused logins below do not start a back-off that would refuse the
    // right one.
    guessesAllowed.freeAttempts = 10;
    again.setLimits(guessesAllowed);
    QVERIFY(again.openDatabase(file));
    QVERIFY(again.listen());
    const QString stored = again.store().account(QStringLiteral("bob"))->passwordHash;
    QVERIFY(stored.startsWith(u"pbkdf2-sha256$"));
    QVERIFY(bytes.contains(stored.toLatin1()));
    CloudTestClient client(again.baseUrl());
    for (const QString &part : stored.split(u'$')) {
        // Each part is percent-encoded, as it may hold characters that cannot stand in a path
        // segment.
        const QString login = loginPath(QStringLiteral("bob"), QUrl::toPercentEncoding(part));
        QCOMPARE(str(client.get(login).json()["status"]), u"0");
    }
    QCOMPARE(str(client.get(loginPath(QStringLiteral("bob"), md5Hex("Other-Secret-88"))).json()["status"]),
             u"1");
}

void tst_CloudServer::firstSchemaMigratesInPlace()
{
    m_server.reset(); // its database is emptied for the first schema's
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.sqlite"));
    const QByteArray digest = md5Hex("Old-Secret-1");
    QVERIFY(CloudTestDatabase::empty());
    {
        // The first schema's accounts, as its server left them.
        QSqlDatabase old = CloudTestDatabase::connection(QStringLiteral("first"), file);
        QVERIFY(old.isOpen());
        QSqlQuery q(old);
        // The first schema keeps the MD5 digest in password_digest and has no salted hash column.
        QVERIFY(q.exec(QStringLiteral(
            "CREATE TABLE accounts (id BIGINT NOT NULL PRIMARY KEY, account VARCHAR(64) NOT NULL UNIQUE,"
            " password_digest CHAR(32) NOT NULL, nickname VARCHAR(255), bind_account VARCHAR(255),"
            " email VARCHAR(255), name VARCHAR(255), tel VARCHAR(64), address VARCHAR(255),"
            " remark VARCHAR(1024), last_login_time BIGINT NOT NULL, last_login_ip VARCHAR(64),"
            " login_count BIGINT NOT NULL, create_time BIGINT NOT NULL, update_time BIGINT NOT NULL)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO accounts VALUES (1, 'carol', '%1', 'Caro', '', '', '', '',"
                                      " '', '', 0, '', 3, 100, 100)")
                           .arg(QString::fromLatin1(digest))));
        old.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("first"));

    for (int start = 0; start < 2; ++start) { // the second start finds nothing left to do
        CloudServer server;
        QVERIFY2(server.openDatabase(CloudTestDatabase::database(file)), qPrintable(server.errorString()));
        QCOMPARE(server.store().schemaVersion(), CloudStore::SchemaVersion);
        QVERIFY(server.listen());
        CloudTestClient client(server.baseUrl());
        const Json reply = client.get(loginPath(QStringLiteral("carol"), digest)).json();
        QCOMPARE(str(reply["status"]), u"1");
        QCOMPARE(str(reply["data"]["nickname"]), u"Caro");
        // The password member of the login record gives back the digest the client sent, read from
        // the migrated row.
        QCOMPARE(str(reply["data"]["password"]), QString::fromLatin1(digest));
    }
    if (CloudTestDatabase::onPostgres())
        return;
    QFile db(file);
    QVERIFY(db.open(QIODevice::ReadOnly));
    // After migration, the SQLite file no longer holds the old digest.
    QVERIFY(!db.readAll().contains(digest));
}

void tst_CloudServer::passwordsTheDigestCannotTellApartRefused_data()
{
    QTest::addColumn<bool>("registration");
    QTest::newRow("registration") << true;
    QTest::newRow("change") << false;
}

void tst_CloudServer::passwordsTheDigestCannotTellApartRefused()
{
    QFETCH(bool, registration);
    QVERIFY(m_server->addAccount(QStringLiteral("dora"), QStringLiteral("start")) > 0);
    const QString id = QString::number(m_server->store().account(QStringLiteral("dora"))->id);
    // "pässwort" would be sent as the digest of "p?sswort", as would "pøsswort".
    const auto attempt = [&](const QByteArray &password) {
        if (registration)
            return m_client->post(path("/api.php/User/register"), {{"account", "erik"}, {"password", password}}).json();
        return m_client
            ->get(QStringLiteral("/api.php/User/edit/account/dora/password/%1/id/%2/newpassword/%3")
                      .arg(QString::fromLatin1(md5Hex("start")), id,
                           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(password)))))
            .json();
    };
    // The UTF-8 bytes of "pässwort" are refused with the ASCII-only message, while "p?sswort" is
    // taken, so "?" is allowed and only non-ASCII is refused.
    const Json refused = attempt("p\xc3\xa4sswort");
    QCOMPARE(str(refused["status"]), u"0");
    QCOMPARE(str(refused["info"]), u"The password may hold only ASCII letters, digits and signs!");
    QCOMPARE(str(attempt("p?sswort")["status"]), u"1");
}

void tst_CloudServer::invalidUtf8Refused_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<QString>("path");
    // %FE and %FF are bytes that UTF-8 never uses, and %C3 is a lead byte with nothing after it.
    QTest::addColumn<QByteArray>("body"); // urlencoded, or multipart when it starts with "--"
    QTest::newRow("account in a form") << true << QStringLiteral("/api.php/User/register")
                                       << QByteArray("account=inv%FE&password=pw");
    QTest::newRow("field name") << true << QStringLiteral("/api.php/Index/feedback/")
                                << QByteArray("msg=hi&%FF=x");
    QTest::newRow("path value") << false << QStringLiteral("/api.php/User/login/account/inv%FF/password/")
                                            + QString::fromLatin1(md5Hex("pw"))
                                << QByteArray();
    QTest::newRow("cut in the middle of a character") << true << QStringLiteral("/api.php/Index/feedback/")
                                                      << QByteArray("msg=caf%C3");
    QTest::newRow("multipart field") << true << QStringLiteral("/api.php/Device/update")
                                     << QByteArray("--b\r\nContent-Disposition: form-data; name=\"account\"\r\n\r\n"
                                                   "inv\xfe\r\n--b--\r\n");
}

void tst_CloudServer::invalidUtf8Refused()
{
    QFETCH(bool, post);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    // The request is written by hand, so the bytes reach the server exactly as given.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    const QByteArray type = body.startsWith("--") ? "multipart/form-data; boundary=b"
                                                  : "application/x-www-form-urlencoded";
    // Content-Length follows the body's size; GET rows send 0 with an empty body.
    socket.write((post ? "POST " : "GET ") + path.toLatin1() + " HTTP/1.1\r\nHost: a\r\nContent-Type: " + type
                 + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // The JSON refusal ends in "}", so its arrival within the first 4096 bytes marks a complete
    // reply.
    QVERIFY(QTest::qWaitFor([&] { return socket.bytesAvailable() > 0 && socket.peek(4096).contains("}"); }, 5000));
    const QByteArray reply = socket.readAll();
    QVERIFY2(reply.contains(R"({"status":"0","info":"The request holds text that is not valid UTF-8!"})"),
             reply.constData());
    // Nothing was stored under a text altered on the way.
    QVERIFY(!m_server->store().account(QStringLiteral("inv\ufffd")));
    QCOMPARE(m_server->store().anonymousFeedback().size(), 0);
}

void tst_CloudServer::escapedAccountInPath()
{
    // "/", "?" and the space must all be percent-encoded by loginPath and decoded back as one path
    // segment.
    const QString account = QStringLiteral("a/b?c d");
    QVERIFY(m_server->addAccount(account, QStringLiteral("pw")) > 0);
    const Json reply = m_client->get(loginPath(account, md5Hex("pw"))).json();
    QCOMPARE(str(reply["status"]), u"1");
    QCOMPARE(str(reply["data"]["account"]), account);
}

void tst_CloudServer::activationReasons_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QByteArray>("digest");
    QTest::addColumn<QString>("code"); // empty: the right code
    QTest::addColumn<QString>("devicePassword"); // what the proof is made of; empty: no proof
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("info");
    const QString demoPass = QStringLiteral("velto3"); // FreeMac's

    // The number before the comma in info is the reason code the client reads.
    QTest::newRow("0 unknown device") << QStringLiteral("0254560000ff") << DemoDigest << QString() << demoPass
                                      << "0" << "0,Device is not in the cloud server!";
    QTest::newRow("1 remote disabled") << QStringLiteral("025456000004") << DemoDigest << QString()
                                       << QStringLiteral("p4") << "0" << "1,Device disable remote control!";
    // Reason 2 names the owning account, in double quotes.
    QTest::newRow("2 owned by other") << QStringLiteral("025456000005") << DemoDigest << QString()
                                      << QStringLiteral("p5") << "0" << "2,\"bob smith\"";
    QTest::newRow("3 not signed in") << FreeMac << md5Hex("nope") << QString() << demoPass << "0"
                                     << "3,account or password not correct";
    QTest::newRow("5 wrong code") << FreeMac << DemoDigest << QStringLiteral("0123456789abcdef0123456789abcdef")
                                  << demoPass << "0" << "5,The activation code error!";
    QTest::newRow("6 wrong device password") << FreeMac << DemoDigest << QString() << QStringLiteral("guess")
                                             << "0" << "6,wrong device pass!";
    // FreeMac is not yet demo's own device, so a request without proof is refused with reason 4.
    QTest::newRow("4 no proof for a device not yet its own")
        << FreeMac << DemoDigest << QString() << QString() << "0"
        << "4,Update the client: activation proves the device password now!";
    // 025456000006 is stored with "velto", the password of the activated DemoMac, so a right proof
    // for it is still refused.
    QTest::newRow("4 password of another activated device")
        << QStringLiteral("025456000006") << DemoDigest << QString() << QStringLiteral("velto") << "0"
        << "4,Another device on this server has this password: give this device a password of its own first!";
    QTest::newRow("activated") << FreeMac << DemoDigest << QString() << demoPass << "1"
                               << "Device activation successful!";
    // DemoMac already belongs to demo: activating it again succeeds with or without a proof.
    QTest::newRow("own device again") << DemoMac << DemoDigest << QString() << QStringLiteral("velto") << "1"
                                      << "Device activation successful!";
    QTest::newRow("own device again, without proof") << DemoMac << DemoDigest << QString() << QString() << "1"
                                                     << "Device activation successful!";
    // The dashed form; the reply's mac is checked against the normalized lowercase form.
    QTest::newRow("display form") << QStringLiteral("02-54-56-00-00-03") << DemoDigest << QString() << demoPass
                                  << "1" << "Device activation successful!";
}

void tst_CloudServer::activationReasons()
{
    QFETCH(QString, mac);
    QFETCH(QByteArray, digest);
    QFETCH(QString, code);
    QFETCH(QString, devicePassword);
    QFETCH(QString, status);
    QFETCH(QString, info);

    // Fixture: 025456000006 shares "velto" with DemoMac, 025456000004 has remote control off, and
    // "bob smith" owns 025456000005.
    QVERIFY(m_server->addDevice(QStringLiteral("025456000006"), QStringLiteral("velto")));
    QVERIFY(m_server->addDevice(QStringLiteral("025456000004"), QStringLiteral("p4")));
    QVERIFY(m_server->store().setDeviceRemote(QStringLiteral("025456000004"), false));
    QVERIFY(m_server->addAccount(QStringLiteral("bob smith"), QStringLiteral("x")) > 0);
    QVERIFY(m_server->addDevice(QStringLiteral("025456000005"), QStringLiteral("p5")));
    QVERIFY(m_server->activateDevice(QStringLiteral("025456000005"), QStringLiteral("bob smith")));

    // An empty code column means the right activation code for the MAC is sent.
    const QString sent = code.isEmpty() ? ActivationCode::forMac(mac) : code;
    FormFields form{{"account", "demo"}, {"password", digest}, {"mac", mac.toLatin1()},
                    {"devicepass", sent.toLatin1()}};
    if (!devicePassword.isEmpty())
        form.append({"proof", ActivationCode::possessionProof(devicePassword, mac, QStringLiteral("demo")).toLatin1()});
    const Json reply = m_client->post(path("/api.php/Device/active"), form).json();
    QCOMPARE(str(reply["status"]), status);
    QCOMPARE(str(reply["info"]), info);
    if (status == u"1") {
        QCOMPARE(str(reply["data"]["mac"]), ActivationCode::normalizedMac(mac).toLower());
        // uid "1": demo is the first account the seed creates.
        QCOMPARE(str(reply["data"]["uid"]), u"1");
    } else {
        QVERIFY(!reply.contains("data"));
    }
}

void tst_CloudServer::storageFailuresAreRefusals()
{
    if (CloudTestDatabase::onPostgres())
        QSKIP("opens an SQLite file read-only");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cloud.sqlite"));
    {
        CloudServer writer;
        QVERIFY(writer.openDatabase(file));
        QVERIFY(writer.seedDemo());
    }
    CloudServer server;
    // The third argument gives the SQLite connect options; every write then fails while reads
    // still succeed.
    QVERIFY(server.openDatabase(file, QStringLiteral("QSQLITE"), QStringLiteral("QSQLITE_OPEN_READONLY")));
    QVERIFY(server.listen());
    CloudTestClient client(server.baseUrl());

    Json r = client.post(path("/api.php/Device/active"),
                         demoForm({{"mac", FreeMac.toLatin1()},
                                   {"devicepass", ActivationCode::forMac(FreeMac).toLatin1()},
                                   {"proof", ActivationCode::possessionProof(QStringLiteral("velto3"), FreeMac, QStringLiteral("demo")).toLatin1()}}))
                 .json();
    QCOMPARE(str(r["status"]), u"0");
    // Each write operation gives its own failure text: activation, registration, feedback.
    QCOMPARE(str(r["info"]), u"4,Device activation failed!");
    r = client.post(path("/api.php/User/register"), {{"account", "late"}, {"password", "pw"}}).json();
    QCOMPARE(str(r["info"]), u"Register failed!");
    r = client.post(path("/api.php/Feedback/add"), demoForm({{"msg", "hello"}})).json();
    QCOMPARE(str(r["info"]), u"Message add error");
    // Reading still works.
    QCOMPARE(str(client.get(loginPath(QStringLiteral("demo"), DemoDigest)).json()["status"]), u"1");
}

void tst_CloudServer::deviceChangeRemoveAndActivateAgain()
{
    const QString digest = QString::fromLatin1(DemoDigest);
    // Name only: the password stays.
    Json r = m_client->post(path("/api.php/Device/update"),
                            demoForm({{"mac", "025456000001"}, {"name", "Kitchen"}})).json();
    QCOMPARE(str(r["status"]), u"1");
    QCOMPARE(m_server->store().device(DemoMac)->name, u"Kitchen");
    QCOMPARE(m_server->store().device(DemoMac)->password, u"velto");
    // A line break in the pass would split the relay's password line.
    r = m_client->post(path("/api.php/Device/update"),
                       demoForm({{"mac", "025456000001"}, {"pass", "a\r\nb"}})).json();
    QCOMPARE(str(r["status"]), u"0");
    // Another activated device's password: the relay could not tell them apart.
    r = m_client->post(path("/api.php/Device/update"),
                       demoForm({{"mac", "025456000001"}, {"pass", "velto2"}})).json();
    QCOMPARE(str(r["info"]),
             u"Another device on this server has this password: give this device a password of its own first!");
    QCOMPARE(m_server->store().device(DemoMac)->password, u"velto");
    // Someone else's device, and one nobody has.
    QVERIFY(m_server->addAccount(QStringLiteral("eve"), QStringLiteral("e")) > 0);
    // The signed-in account eve does not own DemoMac: the update is refused and the name stays
    // "Kitchen".
    r = m_client->post(path("/api.php/Device/update"),
                       {{"account", "eve"}, {"password", md5Hex("e")}, {"mac", "025456000001"},
                        {"name", "Mine"}}).json();
    QCOMPARE(str(r["info"]), u"Device is not in your account!");
    QCOMPARE(m_server->store().device(DemoMac)->name, u"Kitchen");

    const QString remove = QStringLiteral("/api.php/Device/delete/account/demo/password/%1/mac/%2");
    r = m_client->get(remove.arg(digest, DemoMac)).json();
    QCOMPARE(str(r["status"]), u"1");
    // The second delete is refused because the device is no longer in the account.
    r = m_client->get(remove.arg(digest, DemoMac)).json();
    QCOMPARE(str(r["status"]), u"0");
    const Json list = m_client->post(path("/api.php/Device/download"), demoForm()).json()["data"];
    QCOMPARE(list.size(), 1u);
    QCOMPARE(str(list[0]["mac"]), u"025456000002");

    // Removed devices can be activated again, by anyone who knows the device password.
    const FormFields eve{{"account", "eve"}, {"password", md5Hex("e")}, {"mac", DemoMac.toLatin1()},
                         {"devicepass", ActivationCode::forMac(DemoMac).toLatin1()}};
    r = m_client->post(path("/api.php/Device/active"),
                       eve + FormFields{{"proof", ActivationCode::possessionProof(QStringLiteral("guess"), DemoMac, QStringLiteral("eve")).toLatin1()}})
            .json();
    QCOMPARE(str(r["info"]), u"6,wrong device pass!");
    // A proof made for another account does not serve eve.
    r = m_client->post(path("/api.php/Device/active"),
                       eve + FormFields{{"proof", ActivationCode::possessionProof(QStringLiteral("velto"), DemoMac, QStringLiteral("demo")).toLatin1()}})
            .json();
    QCOMPARE(str(r["info"]), u"6,wrong device pass!");
    r = m_client->post(path("/api.php/Device/active"),
                       eve + FormFields{{"proof", ActivationCode::possessionProof(QStringLiteral("velto"), DemoMac, QStringLiteral("eve")).toLatin1()}})
            .json();
    QCOMPARE(str(r["status"]), u"1");
}

void tst_CloudServer::pictureUploadIsServedBack()
{
    HttpResult r = m_client->upload(path("/api.php/Device/update"),
                                    demoForm({{"mac", "025456000002"}}), pngPicture(40, 30),
                                    "image/png");
    QCOMPARE(str(r.json()["status"]), u"1");
    QCOMPARE(str(r.json()["info"]), u"Uploaded successfully!");
    const Json list = m_client->post(path("/api.php/Device/download"), demoForm()).json()["data"];
    // Index 1 of demo's list is 025456000002, the device the picture was uploaded for.
    const QString img = str(list[1]["img"]);
    QCOMPARE(img, m_server->baseUrl() + QStringLiteral("/img/025456000002.jpg"));

    r = m_client->get(img.mid(m_server->baseUrl().size()));
    QCOMPARE(r.status, 200);
    QCOMPARE(r.contentType, QByteArray("image/jpeg"));
    // The PNG was re-encoded: the picture is served as image/jpeg and decodes at the uploaded size
    // of 40 by 30.
    const QImage served = QImage::fromData(r.body, "JPG");
    QCOMPARE(served.size(), QSize(40, 30));

    r = m_client->upload(path("/api.php/Device/update"), demoForm({{"mac", "025456000002"}}),
                         "not a picture", "image/jpeg");
    // A body that is not a picture is refused, as is an upload sent with a wrong password.
    QCOMPARE(str(r.json()["info"]), u"Failed to upload picture!");
    r = m_client->upload(path("/api.php/Device/update"),
                         {{"account", "demo"}, {"password", md5Hex("bad")}, {"mac", "025456000002"}},
                         pngPicture(8, 8), "image/png");
    QCOMPARE(str(r.json()["status"]), u"0");
}

void tst_CloudServer::feedbackConversation()
{
    const QString digest = QString::fromLatin1(DemoDigest);
    const QString feedlist = QStringLiteral("/api.php/Feedback/feedlist/account/demo/password/") + digest;
    const Json record = m_client->get(loginPath(QStringLiteral("demo"), DemoDigest)).json()["data"];
    // The demo account is seeded with two unread answers.
    QCOMPARE(str(record["feedbackcount"]), u"2");
    // Beside the answers, the record counts the news and gives the newest one's time.
    const Json news = m_client->get(path("/api.php/Index/newslist")).json()["data"];
    QCOMPARE(news.size(), 3u);
    QCOMPARE(str(record["newscount"]), u"3");
    // newstime is the create_time of the first entry of newslist, the newest news item.
    QCOMPARE(str(record["newstime"]), str(news[0]["create_time"]));
    // The whole conversation: the user's question, then the two answers.
    Json list = m_client->get(feedlist).json()["data"];
    QCOMPARE(list.size(), 3u);
    QCOMPARE(str(list[0]["_type"]), u"0");
    QCOMPARE(str(list[1]["msg"]), u"Yes: activate them, then use \"Synchronized to local\".");
    QCOMPARE(str(list[1]["_type"]), u"1");
    // Answers count as read once handed over; the conversation stays.
    QCOMPARE(m_client->get(feedlist).json()["data"].size(), 3u);
    QCOMPARE(str(m_client->get(loginPath(QStringLiteral("demo"), DemoDigest)).json()["data"]["feedbackcount"]),
             u"0");

    Json r = m_client->post(path("/api.php/Feedback/add"), demoForm({{"msg", "中文 & more"}})).json();
    QCOMPARE(str(r["status"]), u"1");
    // A form with no msg is refused.
    r = m_client->post(path("/api.php/Feedback/add"), demoForm()).json();
    QCOMPARE(str(r["info"]), u"Input no content!");
    const QList<CloudFeedback> stored = m_server->store().feedbackOf(1);
    QCOMPARE(stored.last().msg, QStringLiteral("中文 & more"));
    QCOMPARE(stored.last().kind, int(CloudFeedback::FromUser));

    // An answer added by the server comes after the user's new message, making five entries.
    QVERIFY(m_server->addAnswer(QStringLiteral("demo"), QStringLiteral("回复")));
    list = m_client->get(feedlist).json()["data"];
    QCOMPARE(list.size(), 5u);
    QCOMPARE(str(list[3]["msg"]), QStringLiteral("中文 & more"));
    QCOMPARE(str(list[4]["msg"]), QStringLiteral("回复"));
}

void tst_CloudServer::anonymousFeedback()
{
    HttpResult r = m_client->post(path("/api.php/Index/feedback/"),
                                  {{"msg", "It works"}, {"contact", "me@example.com"},
                                   {"system", "Tavorin mini for Windows V1.2.2"}});
    QCOMPARE(str(r.json()["status"]), u"1");
    // Anonymous feedback gives a reply with no data member, checked here on the raw body.
    QVERIFY(!r.body.contains("data"));
    const QList<CloudFeedback> stored = m_server->store().anonymousFeedback();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().contact, u"me@example.com");
    QCOMPARE(stored.first().system, u"Tavorin mini for Windows V1.2.2");
    r = m_client->post(path("/api.php/Index/feedback/"), {{"contact", "x"}});
    QCOMPARE(str(r.json()["status"]), u"0");
    QCOMPARE(str(r.json()["info"]), u"Input no content!");
}

void tst_CloudServer::pagesAndPictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("contains");

    QTest::newRow("about") << path("/index.php/Page/detail/item/about") << 200
                           << QByteArray("text/html") << QByteArray("<h1>About us</h1>");
    QTest::newRow("guide") << path("/index.php/Page/detail/item/guide") << 200
                           << QByteArray("text/html") << QByteArray("<h1>Users guide</h1>");
    QTest::newRow("news page") << path("/index.php/News/detail/id/2") << 200
                               << QByteArray("text/html") << QByteArray("Remote control through");
    QTest::newRow("product page") << path("/index.php/Product/detail/id/1") << 200
                                  << QByteArray("text/html") << QByteArray("TV-1001");
    // "JFIF" marks the body as a JPEG.
    QTest::newRow("product picture") << path("/img/product-2.jpg") << 200
                                     << QByteArray("image/jpeg") << QByteArray("JFIF");
    QTest::newRow("no such picture") << path("/img/none.jpg") << 404 << QByteArray("text/html")
                                     << QByteArray("Not found");
    QTest::newRow("no such operation") << path("/api.php/User/unknown") << 404
                                       << QByteArray("text/html") << QByteArray("Not found");
    // Device/download answers only POST; a GET to it is answered like an unknown path.
    QTest::newRow("form path by GET") << path("/api.php/Device/download") << 404
                                      << QByteArray("text/html") << QByteArray("Not found");
}

void tst_CloudServer::pagesAndPictures()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, contains);

    const HttpResult r = m_client->get(path);
    QCOMPARE(r.status, status);
    QVERIFY2(r.contentType.startsWith(type), r.contentType.constData());
    QVERIFY(r.body.contains(contains));
}

void tst_CloudServer::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("error");
    // kind says what the body must parse as: text, invalid JSON, an array, a normal object, or a
    // refusal.
    QTest::addColumn<QString>("kind"); // what the body parses as

    QTest::newRow("http500") << "http500" << 500 << int(QNetworkReply::InternalServerError)
                             << "text";
    QTest::newRow("badjson") << "badjson" << 200 << int(QNetworkReply::NoError) << "invalid";
    QTest::newRow("notobject") << "notobject" << 200 << int(QNetworkReply::NoError) << "array";
    QTest::newRow("refuse") << "refuse:Server busy, try later" << 200
                            << int(QNetworkReply::NoError) << "refused";
    QTest::newRow("redirect loop") << "redirect-loop" << 302
                                   << int(QNetworkReply::TooManyRedirectsError) << "text";
    QTest::newRow("slow") << "slow:300" << 200 << int(QNetworkReply::NoError) << "object";
}

void tst_CloudServer::faults()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(int, error);
    QFETCH(QString, kind);

    m_server->setFault(*CloudFault::parse(fault));
    const HttpResult r = m_client->get(path("/api.php/Index/newslist"));
    QCOMPARE(r.status, status);
    QCOMPARE(int(r.error), error);
    const Json body = r.json();
    if (kind == u"invalid")
        QVERIFY(body.is_discarded());
    else if (kind == u"array")
        QVERIFY(body.is_array());
    else if (kind == u"object")
        QCOMPARE(str(body["status"]), u"1");
    else if (kind == u"refused")
        QCOMPARE(keysOf(body), HeadOnly);
    if (kind == u"refused")
        QCOMPARE(str(body["info"]), u"Server busy, try later");
    // The "slow:300" fault delays the reply by at least 300 ms.
    if (fault.startsWith(u"slow"))
        QVERIFY(r.elapsedMs >= 300);

    // Once the faults are cleared, newslist is served normally again.
    m_server->clearFaults();
    QCOMPARE(str(m_client->get(path("/api.php/Index/newslist")).json()["status"]), u"1");
}

void tst_CloudServer::pathFaultOnlyHitsItsPath()
{
    // A fault set for a path affects only that path; other paths keep their normal replies.
    m_server->setFault(QStringLiteral("/api.php/Index/productlist"), fault("refuse:no products"));
    QCOMPARE(str(m_client->get(path("/api.php/Index/productlist")).json()["info"]), u"no products");
    QCOMPARE(str(m_client->get(path("/api.php/Index/newslist")).json()["status"]), u"1");
}

void tst_CloudServer::stallEndsWithinClientTimeout()
{
    // The fault is set on the prefix "/api.php/User", which the login path falls under.
    m_server->setFault(QStringLiteral("/api.php/User"), fault("stall"));
    const HttpResult r = m_client->get(loginPath(QStringLiteral("demo"), DemoDigest));
    // The client gives up on its own (OperationCanceledError) with an empty body, in less than 3
    // s.
    QCOMPARE(r.error, QNetworkReply::OperationCanceledError);
    QVERIFY(r.body.isEmpty());
    QVERIFY2(r.elapsedMs < 3000, qPrintable(QString::number(r.elapsedMs)));
    // The server keeps serving other paths while one stalls.
    QCOMPARE(str(m_client->get(path("/api.php/Index/newslist")).json()["status"]), u"1");
}

void tst_CloudServer::serverEndsWhileReplyHeld()
{
    // A stall on every path; the server is destroyed while it holds the reply.
    m_server->setFault(fault("stall"));
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(m_server->baseUrl() + path("/api.php/Index/newslist"))));
    // Waits until the request has been seen, so the reply is really held when the server goes.
    QTRY_COMPARE(m_requests->seenRequests().size(), 1);
    m_server.reset();
    QTRY_VERIFY(reply->isFinished());
    // The held reply ends with an error rather than staying open.
    QVERIFY(reply->error() != QNetworkReply::NoError);
    delete reply;
}

void tst_CloudServer::hostHeaderShapesAddresses_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("base"); // empty: the server's own address
    // A host with a port is used as the base of picture URLs; a Host with markup or a path falls
    // back to the server's own address.
    QTest::newRow("name and port") << QByteArray("cloud.example.test:8080")
                                   << QStringLiteral("http://cloud.example.test:8080");
    QTest::newRow("markup") << QByteArray("a\"><b") << QString();
    QTest::newRow("path") << QByteArray("host/x?y") << QString();
}

void tst_CloudServer::hostHeaderShapesAddresses()
{
    QFETCH(QByteArray, host);
    QFETCH(QString, base);
    QTcpSocket socket;
    QByteArray received;
    connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    // Connection: close, so the reply is complete once its body ends with "]}", the end of the
    // data array.
    socket.write("GET /api.php/Index/productlist HTTP/1.1\r\nHost: " + host
                 + "\r\nConnection: close\r\n\r\n");
    QTRY_VERIFY(received.contains("\r\n\r\n") && received.endsWith("]}"));
    const Json reply = Json::parse(received.mid(received.indexOf("\r\n\r\n") + 4).toStdString());
    const QString expected = (base.isEmpty() ? m_server->baseUrl() : base) + QStringLiteral("/img/product-1.jpg");
    QCOMPARE(str(reply["data"][0]["img"]), expected);
}

void tst_CloudServer::requestsAsSeen()
{
    m_requests->clearSeenRequests();
    m_client->post(path("/api.php/User/register"),
                   {{"account", "x y"}, {"password", "p+q"}, {"nickname", "名"}});
    m_client->get(loginPath(QStringLiteral("x y"), md5Hex("p+q")));
    const QList<CloudSeenRequest> seen = m_requests->seenRequests();
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].method, QByteArray("POST"));
    QCOMPARE(seen[0].path, QByteArray("/api.php/User/register"));
    QCOMPARE(seen[0].contentType, QByteArray("application/x-www-form-urlencoded"));
    // The log keeps the raw body: "+" for the space, %2B for the plus, and the UTF-8 bytes of the
    // nickname percent-encoded.
    QCOMPARE(seen[0].body, QByteArray("account=x+y&password=p%2Bq&nickname=%E5%90%8D"));
    QCOMPARE(seen[1].method, QByteArray("GET"));
    // In the path the space of "x y" is sent as %20, not "+".
    QCOMPARE(seen[1].path, "/api.php/User/login/account/x%20y/password/" + md5Hex("p+q"));
    QCOMPARE(m_server->store().account(QStringLiteral("x y"))->nickname, QStringLiteral("名"));
}

QTEST_GUILESS_MAIN(tst_CloudServer)
#include "tst_cloudserver.moc"
