// The cloud client against tavorin-cloud in process on 127.0.0.1: every
// request as the server received it, replies read back through the real
// server, the picture upload and fetch, and every way an exchange can fail.

#include "CloudClient.h"
#include "CloudRequestLog.h"
#include "CloudServer.h"
#include "CloudTlsFiles.h"
#include "TestCertificate.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Runs the cloud client against an in-process CloudServer on loopback. A CloudRequestLog records
// each request the server receives, so tests compare the exact method, path, body and content
// type. init builds a fresh server, log and client for every test function, and cleanup destroys
// the client before the server. Await catches one continuation's CloudResult. Faults from
// CloudFault::parse, set with setFault, drive time-outs, HTTP errors, unreadable replies, redirect
// loops and refusals. Digest is the password form expected wherever the client sends "pw12" with
// an account.
const QString Digest = u"75536a4fcef42df4aaa464950ef957d2"_s; // of "pw12"
// The MAC appears in this compact form in every device path and body.
const QString Mac = u"025456000001"_s;

// One operation's continuation, caught for the test to look at.
template <typename TRecord>
struct Await {
    // Empty until the continuation runs; a later call would overwrite it.
    std::optional<CloudResult<TRecord>> result;
    CloudCallback<TRecord> done()
    {
        // The continuation captures this, so the Await has to outlive the operation; each test
        // waits on it before returning.
        return [this](const CloudResult<TRecord> &r) { result = r; };
    }
    // Runs the event loop until the result arrives or ms pass, and returns false on a time-out.
    bool wait(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return result.has_value(); }, ms);
    }
    // Valid only once result has been set.
    const TRecord &rec() const { return result->record; }
};

// Starts an operation; `finished` runs in its continuation.
using Call = std::function<void(CloudClient &api, std::function<void()> finished)>;

} // namespace

// Registered so that a Call can be a QTest data column.
Q_DECLARE_METATYPE(Call)

class tst_CloudClient : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void requests_data();
    void requests();
    void repliesThroughServer();
    void pictureUploadAndFetch();
    void picturesNotFetched_data();
    void picturesNotFetched();
    void failures_data();
    void failures();
    void noServer();
    void https_data();
    void https();
    void connectStall();
    void replyBodiesLogged();
    void lifetimes();

private:
    // Recreated by init for each test function, so faults, accounts and recorded requests never
    // carry over.
    std::unique_ptr<CloudServer> m_server;
    std::unique_ptr<CloudRequestLog> m_requests;
    std::unique_ptr<CloudClient> m_api;
};

void tst_CloudClient::init()
{
    m_server = std::make_unique<CloudServer>();
    // The log is attached before listen, so it catches the very first request.
    m_requests = std::make_unique<CloudRequestLog>(*m_server);
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    // The base URL gets a trailing slash; the paths expected below start with a single "/".
    m_api = std::make_unique<CloudClient>(m_server->baseUrl() + u'/');
}

void tst_CloudClient::cleanup()
{
    m_api.reset();
    m_server.reset();
}

// Paths percent-encode values, with a space as %20. For example, "a/b?c d#%" becomes
// a%2Fb%3Fc%20d%23%25. Form bodies use + for a space and percent-encode everything else that needs
// it. Empty fields are left out. Login-style credentials send Digest, while registration and a new
// password go in plain text.
void tst_CloudClient::requests_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");

    // Turns any reply callback into one that just calls f and ignores the result.
    const auto then = [](std::function<void()> f) { return [f](const auto &) { f(); }; };
    const QByteArray d = Digest.toLatin1();

    QTest::newRow("ProductsList")
        << Call([=](auto &api, auto f) { api.fetchProducts(then(f)); }) << "GET"_ba
        << u"/api.php/Index/productlist"_s << QByteArray();
    QTest::newRow("NewsList") << Call([=](auto &api, auto f) { api.fetchNews(then(f)); }) << "GET"_ba
                              << u"/api.php/Index/newslist"_s << QByteArray();
    QTest::newRow("UserLogin, account escaped in the path")
        << Call([=](auto &api, auto f) { api.logIn(u"a/b?c d#%"_s, u"pw12"_s, then(f)); }) << "GET"_ba
        << u"/api.php/User/login/account/a%2Fb%3Fc%20d%23%25/password/"_s + Digest << QByteArray();
    QTest::newRow("UserLogin, UTF-8 account")
        << Call([=](auto &api, auto f) { api.logIn(u"用户"_s, u"pw12"_s, then(f)); }) << "GET"_ba
        << u"/api.php/User/login/account/%E7%94%A8%E6%88%B7/password/"_s + Digest << QByteArray();
    QTest::newRow("UserRegister, plain password, empty fields absent")
        << Call([=](auto &api, auto f) {
               api.registerUser(u"bob"_s, u"p w&="_s,
                                {u"Bob Ü"_s, {}, u"N+1"_s, {}, u"x*-._~!"_s, {}}, then(f));
           })
        << "POST"_ba << u"/api.php/User/register"_s
        << "account=bob&password=p+w%26%3D&nickname=Bob+%C3%9C&name=N%2B1&address=x*-._%7E%21"_ba;
    QTest::newRow("UserEdit")
        << Call([=](auto &api, auto f) {
               api.editProfile(u"bob"_s, u"pw12"_s, u"7"_s, {{}, u"b@x.org"_s, {}, {}, {}, u"hi there"_s}, then(f));
           })
        << "POST"_ba << u"/api.php/User/edit"_s
        << "account=bob&password=" + d + "&id=7&email=b%40x.org&remark=hi+there";
    QTest::newRow("UserChangePassword, new password plain")
        << Call([=](auto &api, auto f) { api.changePassword(u"bob"_s, u"pw12"_s, u"7"_s, u"n/w pw"_s, then(f)); })
        << "GET"_ba << u"/api.php/User/edit/account/bob/password/"_s + Digest + u"/id/7/newpassword/n%2Fw%20pw"_s
        << QByteArray();
    QTest::newRow("AnonymousFeedback")
        << Call([=](auto &api, auto f) {
               api.sendAnonymousFeedback(u"It broke\n"_s, {}, u"Tavorin for Windows V1.2.2"_s, then(f));
           })
        << "POST"_ba << u"/api.php/Index/feedback/"_s << "msg=It+broke%0A&system=Tavorin+for+Windows+V1.2.2"_ba;
    QTest::newRow("DeviceActive, no device password")
        << Call([=](auto &api, auto f) {
               // With no device password there is no pass field. The next row adds pass at the
               // end, encoded as UTF-8.
               api.activateDevice(u"bob"_s, u"pw12"_s, Mac, u"0a1b"_s, u"c0ffee"_s, {}, then(f));
           })
        << "POST"_ba << u"/api.php/Device/active"_s
        << "account=bob&password=" + d + "&mac=025456000001&devicepass=0a1b&proof=c0ffee";
    QTest::newRow("DeviceActive, device password as UTF-8")
        << Call([=](auto &api, auto f) {
               api.activateDevice(u"bob"_s, u"pw12"_s, Mac, u"0a1b"_s, u"c0ffee"_s, u"pä&ss"_s, then(f));
           })
        << "POST"_ba << u"/api.php/Device/active"_s
        << "account=bob&password=" + d + "&mac=025456000001&devicepass=0a1b&proof=c0ffee&pass=p%C3%A4%26ss";
    QTest::newRow("DeviceDownload")
        << Call([=](auto &api, auto f) { api.fetchDevices(u"bob"_s, u"pw12"_s, then(f)); }) << "POST"_ba
        << u"/api.php/Device/download"_s << "account=bob&password=" + d;
    QTest::newRow("DeviceDelete")
        << Call([=](auto &api, auto f) { api.deleteDevice(u"bob"_s, u"pw12"_s, Mac, then(f)); }) << "GET"_ba
        << u"/api.php/Device/delete/account/bob/password/"_s + Digest + u"/mac/025456000001"_s << QByteArray();
    QTest::newRow("DeviceUpdate, empty name absent")
        << Call([=](auto &api, auto f) { api.updateDevice(u"bob"_s, u"pw12"_s, Mac, {}, u"secret"_s, then(f)); })
        << "POST"_ba << u"/api.php/Device/update"_s
        << "account=bob&password=" + d + "&mac=025456000001&pass=secret";
    QTest::newRow("FeedbackList")
        << Call([=](auto &api, auto f) { api.fetchFeedback(u"bob"_s, u"pw12"_s, then(f)); }) << "GET"_ba
        << u"/api.php/Feedback/feedlist/account/bob/password/"_s + Digest << QByteArray();
    QTest::newRow("FeedbackAdd")
        << Call([=](auto &api, auto f) { api.addFeedback(u"bob"_s, u"pw12"_s, u"你好"_s, then(f)); })
        << "POST"_ba << u"/api.php/Feedback/add"_s
        << "account=bob&password=" + d + "&msg=%E4%BD%A0%E5%A5%BD";
}

void tst_CloudClient::requests()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);

    // The row's Call signals its end through this flag; the recorded request is then checked.
    bool finished = false;
    call(*m_api, [&] { finished = true; });
    QTRY_VERIFY(finished);
    const QList<CloudSeenRequest> seen = m_requests->seenRequests();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].method, method);
    QCOMPARE(QString::fromLatin1(seen[0].path), path);
    QCOMPARE(seen[0].body, body);
    // A POST carries the form content type, and a GET carries none.
    QCOMPARE(seen[0].contentType,
             method == "POST" ? "application/x-www-form-urlencoded"_ba : QByteArray());
}

// What the server stored comes back intact: an account with "/" and "?" is
// one path value, and text outside ASCII survives both directions.
void tst_CloudClient::repliesThroughServer()
{
    const QString account = u"a/b?用"_s;
    const QString nickname = u"Grüße \"q\" \\ 中文"_s;
    Await<StatusReply> reg;
    m_api->registerUser(account, u"pw12"_s, {nickname, {}, {}, {}, {}, u"r"_s}, reg.done());
    QVERIFY(reg.wait());
    // completed means the exchange itself worked; the server's verdict is in status, where "1" is
    // success.
    QVERIFY(reg.result->completed);
    QCOMPARE(reg.rec().status, u"1"_s);

    Await<LoginReply> login;
    m_api->logIn(account, u"pw12"_s, login.done());
    QVERIFY(login.wait());
    QVERIFY(login.result->completed);
    QCOMPARE(login.rec().status, u"1"_s);
    QCOMPARE(login.rec().data.account, account);
    QCOMPARE(login.rec().data.nickname, nickname);
    QCOMPARE(login.rec().data.remark, u"r"_s);

    // A wrong password still completes. Status "0" carries a non-empty info, and the data is left
    // empty.
    Await<LoginReply> refused;
    m_api->logIn(account, u"wrong"_s, refused.done());
    QVERIFY(refused.wait());
    QVERIFY(refused.result->completed);
    QCOMPARE(refused.rec().status, u"0"_s);
    QVERIFY(!refused.rec().info.isEmpty());
    QCOMPARE(refused.rec().data.account, QString());
}

void tst_CloudClient::pictureUploadAndFetch()
{
    // The account and an activated device are set up directly on the server, so only the upload
    // goes through the client.
    m_server->addAccount(u"bob"_s, u"pw12"_s);
    QVERIFY(m_server->addDevice(Mac, u"devpw"_s, u"Hall"_s));
    QVERIFY(m_server->activateDevice(Mac, u"bob"_s));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Upload.jpg"_s);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(file, "JPG"));

    Await<StatusReply> upload;
    m_api->uploadDevicePicture(u"bob"_s, u"pw12"_s, Mac, file, upload.done());
    QVERIFY(upload.wait());
    QVERIFY(upload.result->completed);
    QCOMPARE(upload.rec().status, u"1"_s);

    // The upload is a multipart POST to Device/update. Its fields come in the order account,
    // Digest, mac, then the img file part with its file name and a JPEG content type; the header
    // may use either case.
    const CloudSeenRequest seen = m_requests->seenRequests().value(0);
    QCOMPARE(seen.path, "/api.php/Device/update"_ba);
    QVERIFY(seen.contentType.startsWith("multipart/form-data; boundary="));
    const qsizetype account = seen.body.indexOf("name=\"account\"\r\n\r\nbob\r\n");
    const qsizetype password = seen.body.indexOf("name=\"password\"\r\n\r\n" + Digest.toLatin1() + "\r\n");
    const qsizetype mac = seen.body.indexOf("name=\"mac\"\r\n\r\n" + Mac.toLatin1() + "\r\n");
    const qsizetype img = seen.body.indexOf("name=\"img\"; filename=\"Upload.jpg\"");
    QVERIFY(account >= 0 && account < password && password < mac && mac < img);
    QVERIFY(seen.body.indexOf("content-type: image/jpeg", img) > img
            || seen.body.indexOf("Content-Type: image/jpeg", img) > img);

    Await<DeviceListReply> download;
    m_api->fetchDevices(u"bob"_s, u"pw12"_s, download.done());
    QVERIFY(download.wait());
    QCOMPARE(download.rec().data.size(), 1);
    const AccountDevice dev = download.rec().data[0];
    QCOMPARE(dev.name, u"Hall"_s);
    QVERIFY2(Cloud::isPictureAddress(dev.picture), qPrintable(dev.picture));

    std::optional<QImage> fetched;
    m_api->fetchPicture(dev.picture, nullptr, [&](const QImage &image) { fetched = image; });
    QTRY_VERIFY(fetched.has_value());
    // JPEG is lossy, so only the 40×30 size is compared.
    QCOMPARE(fetched->size(), picture.size());

    // A list full of pictures on a slow server: each fetch's time-outs count
    // from its own start on the wire, not from the moment it was asked for.
    m_server->setFault(u"/img"_s, *CloudFault::parse(u"slow:300"_s));
    // Twenty-four fetches, each delayed 300 ms by the server. Loaded and empty results are counted
    // apart, so the wait ends even if some fail, and then all 24 must have loaded.
    constexpr int Cells = 24;
    int loaded = 0;
    int empty = 0;
    for (int i = 0; i < Cells; ++i)
        m_api->fetchPicture(dev.picture, nullptr, [&](const QImage &image) { ++(image.isNull() ? empty : loaded); });
    QTRY_COMPARE_WITH_TIMEOUT(loaded + empty, Cells, 15000);
    QCOMPARE(loaded, Cells);
}

void tst_CloudClient::picturesNotFetched_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    QTest::newRow("png") << u"/img/x.png"_s << QString();
    QTest::newRow("not a picture") << u"/img/missing.jpg"_s << QString();
    QTest::newRow("file scheme") << QString() << u"file:///etc/hostname.jpg"_s;
    QTest::newRow("empty") << QString() << QString();
}

// Nothing but an http(s) .jpg/.jpeg address is fetched, and every failure
// gives an empty picture, later, never an error.
void tst_CloudClient::picturesNotFetched()
{
    QFETCH(QString, path);
    QFETCH(QString, url);
    if (!path.isEmpty())
        url = m_server->baseUrl() + path;
    std::optional<QImage> fetched;
    m_api->fetchPicture(url, nullptr, [&](const QImage &image) { fetched = image; });
    // Even an address refused at once is answered later, not inside fetchPicture.
    QVERIFY(!fetched.has_value());
    QTRY_VERIFY(fetched.has_value());
    QVERIFY(fetched->isNull());
    const bool asked = !m_requests->seenRequests().isEmpty();
    // Only the .jpg row reaches the server, and its 404 also gives an empty picture.
    QCOMPARE(asked, path.endsWith(u".jpg"));
}

void tst_CloudClient::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("post");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("why");

    QTest::newRow("GET stall") << u"stall"_s << false << false << u"0"_s << QString()
                                 << u"the cloud server did not answer in time"_s;
    QTest::newRow("GET http500") << u"http500"_s << false << false << u"0"_s << QString()
                                 << u"the cloud server answered with an error"_s;
    QTest::newRow("GET malformed JSON") << u"badjson"_s << false << false << u"0"_s << QString()
                                 << u"the cloud server's reply could not be read"_s;
    QTest::newRow("GET not an object") << u"notobject"_s << false << false << u"0"_s << QString()
                                 << u"the cloud server's reply could not be read"_s;
    QTest::newRow("GET redirect loop") << u"redirect-loop"_s << false << false << u"0"_s << QString()
                                 << u"the cloud server answered with an error"_s;
    // A refusal completes, with status "0" and the fault's text as info. A 300 ms delay still
    // completes with status "1".
    QTest::newRow("GET refusal") << u"refuse:Not today"_s << false << true << u"0"_s << u"Not today"_s
                                 << QString();
    QTest::newRow("GET slow but in time") << u"slow:300"_s << false << true << u"1"_s << QString()
                                 << QString();
    QTest::newRow("POST stall") << u"stall"_s << true << false << u"0"_s << QString()
                                 << u"the cloud server did not answer in time"_s;
    QTest::newRow("POST http500") << u"http500"_s << true << false << u"0"_s << QString()
                                 << u"the cloud server answered with an error"_s;
    QTest::newRow("POST redirect loop") << u"redirect-loop"_s << true << false << u"0"_s << QString()
                                 << u"the cloud server answered with an error"_s;
    QTest::newRow("POST malformed JSON") << u"badjson"_s << true << false << u"0"_s << QString()
                                 << u"the cloud server's reply could not be read"_s;
}

// A stalled server ends the exchange through the read time-out (1000 ms of
// silence), well within two seconds.
void tst_CloudClient::failures()
{
    QFETCH(QString, fault);
    QFETCH(bool, post);
    QFETCH(bool, done);
    QFETCH(QString, status);
    QFETCH(QString, info);
    QFETCH(QString, why);
    const auto parsed = CloudFault::parse(fault);
    QVERIFY(parsed);
    m_server->setFault(*parsed);

    // Outcome of the one request: done, status, info, error.
    std::optional<std::tuple<bool, QString, QString, QString>> outcome;
    // One generic lambda takes both reply types, NewsListReply and StatusReply.
    auto keep = [&](const auto &r) { outcome.emplace(r.completed, r.record.status, r.record.info, r.error); };
    QElapsedTimer clock;
    clock.start();
    if (post)
        m_api->sendAnonymousFeedback(u"m"_s, {}, u"s"_s, keep);
    else
        m_api->fetchNews(keep);
    // The 4 s wait only keeps a broken client from hanging the test; the real bound is the 2 s
    // check after it.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 4000);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));

    const auto &[gotDone, gotStatus, gotInfo, error] = *outcome;
    QCOMPARE(gotDone, done);
    QCOMPARE(gotStatus, status);
    // Info is compared only when the status is "0", which is every failing row and the refusal.
    if (status == u"0")
        QCOMPARE(gotInfo, info);
    if (fault == u"redirect-loop") // the first request and 15 redirects followed
        QCOMPARE(m_requests->seenRequests().size(), 16);
    QCOMPARE(error, why);
}

// Nobody listening: neither a GET nor a form POST is done (a failure is
// never read as a refusal), and both say where the server was looked for.
void tst_CloudClient::noServer()
{
    // The probe listener closes at the end of its scope, so nothing normally listens on its port
    // afterwards.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    CloudClient api(u"http://127.0.0.1:%1"_s.arg(port));
    Await<NewsListReply> news;
    Await<StatusReply> feedback;
    api.fetchNews(news.done());
    api.sendAnonymousFeedback(u"m"_s, {}, u"s"_s, feedback.done());
    QVERIFY(news.wait());
    QVERIFY(feedback.wait());
    const QString why = u"cannot reach the cloud server at http://127.0.0.1:%1"_s.arg(port);
    QVERIFY(!news.result->completed);
    QCOMPARE(news.result->error, why);
    QVERIFY(!feedback.result->completed);
    QCOMPARE(feedback.result->error, why);
    // A failed POST still reads as status "0".
    QCOMPARE(feedback.rec().status, u"0"_s);
}

// The server with TLS: the client takes an https CloudURL as it is when it
// trusts the server's certificate, and says why it stops when it does not.
void tst_CloudClient::https_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("trusted") << true;
    QTest::newRow("not trusted") << false;
}

void tst_CloudClient::https()
{
    QFETCH(bool, trusted);
    const TestCertificate certificate;
    QVERIFY(certificate.isValid());
    QString error;
    const auto tls = CloudTlsFiles::serverConfiguration(certificate.certificateFile(), certificate.keyFile(), &error);
    QVERIFY2(tls, qPrintable(error));
    // The log is dropped first because it was built on the old server, which the next line
    // replaces.
    m_requests.reset();
    m_server = std::make_unique<CloudServer>();
    m_requests = std::make_unique<CloudRequestLog>(*m_server);
    m_server->setTls(*tls);
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
    QVERIFY(m_server->baseUrl().startsWith(u"https://127.0.0.1:"_s));
    std::optional<CertificateTrust> trust;
    if (trusted)
        trust.emplace(certificate.certificate());

    m_server->addAccount(u"bob"_s, u"pw12"_s);
    CloudClient api(m_server->baseUrl() + u'/');
    Await<LoginReply> login;
    api.logIn(u"bob"_s, u"pw12"_s, login.done());
    QVERIFY(login.wait());
    if (!trusted) {
        QVERIFY(!login.result->completed);
        QCOMPARE(login.result->error, u"the certificate of the cloud server at %1 is not trusted here or names "
                                      "another host"_s.arg(m_server->baseUrl()));
        // The untrusted exchange never gets as far as a request the server records.
        QVERIFY(m_requests->seenRequests().isEmpty());
        return;
    }
    QVERIFY2(login.result->completed, qPrintable(login.result->error));
    QCOMPARE(login.rec().status, u"1"_s);
    QCOMPARE(login.rec().data.account, u"bob"_s);
    QCOMPARE(m_requests->seenRequests().value(0).path,
             "/api.php/User/login/account/bob/password/" + Digest.toLatin1());
}

// A listener whose backlog is full drops new connection attempts, so the
// connection phase itself hangs: the exchange still ends within its bound.
void tst_CloudClient::connectStall()
{
    // A raw socket on loopback port 0 with a listen backlog of 0; getsockname then reads the port
    // the system gave it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&addr), len) == 0);
    QVERIFY(::listen(fd, 0) == 0);
    QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0);
    const quint16 port = ntohs(addr.sin_port);

    // A backlog of 0 holds one connection; nobody ever accepts it.
    QTcpSocket filler;
    filler.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(filler.waitForConnected(2000));

    CloudClient api(u"http://127.0.0.1:%1"_s.arg(port));
    Await<NewsListReply> news;
    QElapsedTimer clock;
    clock.start();
    api.fetchNews(news.done());
    QVERIFY(news.wait(4000));
    // The exchange ends within 2 s but takes at least 900 ms, so the client waited through the
    // stalled connect and did not fail at once.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(clock.elapsed() >= 900);
    QVERIFY(!news.result->completed);
}

void tst_CloudClient::replyBodiesLogged()
{
    // Debug output for the cloud category starts off. It is turned on only for this exchange, so
    // the refusal body "logged body" has to show up in a debug line about productlist.
    QVERIFY(!lcCloud().isDebugEnabled());
    QLoggingCategory::setFilterRules(u"tavorin.cloud.debug=true"_s);
    m_server->setFault(*CloudFault::parse(u"refuse:logged body"_s));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"productlist.*logged body"_s));
    Await<ProductListReply> products;
    m_api->fetchProducts(products.done());
    const bool answered = products.wait();
    // The filter rules are cleared before the check, so a failed wait does not leave debug output
    // on for later tests.
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(answered);
}

// A continuation never outlives what it was bound to: the client's own
// teardown drops pending replies, a picture's context drops its delivery.
void tst_CloudClient::lifetimes()
{
    // The stall keeps the request pending; the client is destroyed only once the server has seen
    // it.
    m_server->setFault(*CloudFault::parse(u"stall"_s));
    bool called = false;
    m_api->fetchNews([&](const auto &) { called = true; });
    QTRY_COMPARE(m_requests->seenRequests().size(), 1);
    m_api.reset();
    QCoreApplication::processEvents();
    QVERIFY(!called);

    // A second client, whose first fetch is bound to a context destroyed before delivery. The
    // null-context fetch that follows marks that deliveries have run, and by then the first must
    // not have been delivered.
    m_api = std::make_unique<CloudClient>(m_server->baseUrl());
    auto context = std::make_unique<QObject>();
    bool delivered = false;
    bool after = false;
    m_api->fetchPicture(u"http://127.0.0.1/x.png"_s, context.get(), [&](const QImage &) { delivered = true; });
    m_api->fetchPicture(u"http://127.0.0.1/x.png"_s, nullptr, [&](const QImage &) { after = true; });
    context.reset();
    QTRY_VERIFY(after);
    QVERIFY(!delivered);
}

QTEST_MAIN(tst_CloudClient)
#include "tst_cloudclient.moc"
