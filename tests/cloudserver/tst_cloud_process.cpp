// tavorin-cloud's command line, and one run of the program itself on
// 127.0.0.1 with ports the system chooses (plain and over TLS), ended by SIGTERM.

#include "CloudCommandLine.h"
#include "CloudTestClient.h"
#include "TestCertificate.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

namespace {

// Puts the program name first, as in a process's argument list, then the given items.
QStringList args(std::initializer_list<const char *> items)
{
    QStringList out{QStringLiteral("tavorin-cloud")};
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

// A server on loopback that keeps nothing, with `more` options.
QStringList loopbackServer(const QStringList &more = {})
{
    // An empty config file, system-chosen HTTP and relay ports and an in-memory database, so runs
    // do not collide and keep no files.
    return QStringList{QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("--listen"),
                       QStringLiteral("127.0.0.1:0"), QStringLiteral("--relay-port"), QStringLiteral("0"),
                       QStringLiteral("--db"), QStringLiteral(":memory:")}
        + more;
}

// A started server's start-up line: its address (1), HTTP port (2) and
// relay port (3); no match when it did not start.
QRegularExpressionMatch startUpLine(QProcess &program)
{
    // Gives up after 5 s with no line. An empty match reports hasMatch() as false.
    if (!program.waitForStarted() || !QTest::qWaitFor([&] { return program.canReadLine(); }, 5000))
        return {};
    return QRegularExpression(QStringLiteral("HTTP on (http://127.0.0.1:(\\d+)), relay on port (\\d+)"))
        .match(QString::fromUtf8(program.readLine()));
}

QString describe(const CloudPlan &plan)
{
    // Address:port, relay port, database name and driver always come first. The default name is
    // empty, which leaves two spaces, as in "8900  QSQLITE".
    QStringList parts{plan.address.toString() + u':' + QString::number(plan.port),
                      QString::number(plan.relayPort), plan.database.name, plan.database.driver};
    const CloudDatabase &db = plan.database;
    // The connection group is written when any detail is set. A port of -1 means none was given;
    // any port from 0 up adds the group.
    if (!db.host.isEmpty() || db.port >= 0 || !db.user.isEmpty() || !db.options.isEmpty())
        parts << db.host + u':' + QString::number(db.port) + u' ' + db.user + u'/' + db.password + u' ' + db.options;
    // The free-attempts limit is written only when it differs from a default CloudLimits.
    if (plan.limits.freeAttempts != CloudLimits().freeAttempts)
        parts << QStringLiteral("free %1").arg(plan.limits.freeAttempts);
    for (const RelayTarget &t : plan.devices)
        parts << t.mac + u'@' + t.host + u':' + QString::number(t.port);
    // Faults are always written, as enum number and delay: "--fault stall" shows as 2/0, a path's
    // "slow:150" as 1/150, and no fault as 0/0.
    parts << QString::number(int(plan.fault.kind)) + u'/' + QString::number(plan.fault.delayMs);
    for (const auto &[path, fault] : plan.pathFaults)
        parts << path + u'=' + QString::number(int(fault.kind)) + u'/' + QString::number(fault.delayMs);
    // The relay fault shows its kind and close delay: "close:50" gives 2/50.
    parts << QString::number(int(plan.relayFault.kind)) + u'/' + QString::number(plan.relayFault.closeAfterMs);
    if (!plan.tlsCertificate.isEmpty())
        parts << QStringLiteral("tls ") + plan.tlsCertificate + u' ' + plan.tlsKey;
    if (plan.seedDemo)
        parts << QStringLiteral("seed");
    if (plan.autoEnrol)
        parts << QStringLiteral("enrol");
    for (const auto &[account, text] : plan.answers)
        parts << account + QStringLiteral(" <- ") + text;
    if (plan.listFeedback)
        parts << QStringLiteral("list");
    return parts.join(u' ');
}

} // namespace

class tst_CloudProcess : public QObject
{
    Q_OBJECT

private slots:
    void plans_data();
    void plans();
    void errors_data();
    void errors();
    void configFile_data();
    void configFile();
    void helpListsEveryOption();
    void programServesAndQuitsOnSigterm_data();
    void programServesAndQuitsOnSigterm();
    void tlsFilesThatCannotServe_data();
    void tlsFilesThatCannotServe();
    void programAnswersAndListsFeedback();
    void serviceGoesOnWhenDescriptorsRunOut();
    void repliesLeaveAsTheyAreMade_data();
    void repliesLeaveAsTheyAreMade();
    void verboseLogHoldsNoSecret();
};

void tst_CloudProcess::plans_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("plan");

    QTest::newRow("defaults") << args({}) << "127.0.0.1:8080 8900  QSQLITE 0/0 0/0";
    QTest::newRow("listen and storage")
        << args({"--listen", "10.77.0.1:9090", "--relay-port", "0", "--db", ":memory:",
                 "--db-driver", "QPSQL", "--seed-demo"})
        << "10.77.0.1:9090 0 :memory: QPSQL 0/0 0/0 seed";
    QTest::newRow("any IPv4") << args({"--listen", "0.0.0.0:80"}) << "0.0.0.0:80 8900  QSQLITE 0/0 0/0";
    QTest::newRow("an interface's own address") << args({"--listen", "10.77.0.1:80"}) << "10.77.0.1:80 8900  QSQLITE 0/0 0/0";
    // QHostAddress prints IPv6 without brackets, so "[::]:8443" reads ":::8443".
    QTest::newRow("any IPv6") << args({"--listen", "[::]:8443"}) << ":::8443 8900  QSQLITE 0/0 0/0";
    // An address without a port takes the default 8080.
    QTest::newRow("IPv6 alone") << args({"--listen", "::1"}) << "::1:8080 8900  QSQLITE 0/0 0/0";
    // A host name given to --listen is stored as its resolved address.
    QTest::newRow("name from the hosts file") << args({"--listen", "localhost:81"})
                                              << "127.0.0.1:81 8900  QSQLITE 0/0 0/0";
    // Devices given without a MAC show nothing before '@'. MACs lose their dashes, and a device
    // without a port gets 8899.
    QTest::newRow("devices")
        << args({"--device", "02-54-56-00-00-01=127.0.0.1:8901", "--device", "10.77.0.5",
                 "--device", "[fd00::7]:9000", "--device", "02-54-56-00-00-02=plant-3.example.org"})
        << "127.0.0.1:8080 8900  QSQLITE 025456000001@127.0.0.1:8901 @10.77.0.5:8899 "
           "@fd00::7:9000 025456000002@plant-3.example.org:8899 0/0 0/0";
    // A fault given as path=kind applies to that path only, alongside the global "stall".
    QTest::newRow("faults")
        << args({"--fault", "stall", "--fault", "/api.php/User=slow:150", "--relay-fault", "close:50"})
        << "127.0.0.1:8080 8900  QSQLITE 2/0 /api.php/User=1/150 2/50";
    // Only the first '=' splits the account from the text, so "Thanks = done" stays whole.
    QTest::newRow("answers")
        << args({"--answer", "demo=Thanks = done", "--answer", "bob=ok", "--list-feedback"})
        << "127.0.0.1:8080 8900  QSQLITE 0/0 0/0 demo <- Thanks = done bob <- ok list";
}

void tst_CloudProcess::plans()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, plan);
    CloudCommandLine commandLine;
    // Each row must parse to Run before its plan is compared.
    QCOMPARE(commandLine.parse(arguments), CloudCommandLine::Outcome::Run);
    QCOMPARE(describe(commandLine.plan()), plan);
}

void tst_CloudProcess::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    // 70000 is beyond the largest TCP port, 65535.
    QTest::newRow("port too big") << args({"--listen", "127.0.0.1:70000"});
    QTest::newRow("IPv6 without brackets and a port") << args({"--listen", "[::1]8080"});
    QTest::newRow("IPv4 in brackets") << args({"--listen", "[127.0.0.1]:80"});
    QTest::newRow("not a host name") << args({"--device", "plant 3"});
    QTest::newRow("config file missing") << args({"--config", "/nonexistent/tavorin-cloud.conf"});
    QTest::newRow("bad MAC") << args({"--device", "zz=127.0.0.1"});
    QTest::newRow("unknown fault") << args({"--fault", "boom"});
    QTest::newRow("slow without time") << args({"--fault", "slow:x"});
    QTest::newRow("unknown relay fault") << args({"--relay-fault", "maybe"});
    QTest::newRow("unknown option") << args({"--colour"});
    // A database port of 0 is refused, unlike --listen and --relay-port, where 0 lets the system
    // choose.
    QTest::newRow("database port") << args({"--db-port", "0"});
    QTest::newRow("no attempts free") << args({"--free-attempts", "0"});
    QTest::newRow("argument") << args({"extra"});
    QTest::newRow("answer without text") << args({"--answer", "demo="});
    QTest::newRow("answer without account") << args({"--answer", "=hi"});
    // TLS needs both files; either one alone is an error.
    QTest::newRow("certificate without key") << args({"--tls-cert", "/etc/ssl/server.pem"});
    QTest::newRow("key without certificate") << args({"--tls-key", "/etc/ssl/server.key"});
}

void tst_CloudProcess::errors()
{
    QFETCH(QStringList, arguments);
    CloudCommandLine commandLine;
    QCOMPARE(commandLine.parse(arguments), CloudCommandLine::Outcome::Error);
    QVERIFY(!commandLine.errorText().isEmpty());
}

void tst_CloudProcess::configFile_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("plan"); // empty: an error

    // Uses every kind of line: a comment, key = value pairs, a repeated device line, a false flag,
    // a blank line and a bare flag.
    const QByteArray full = "# the service's own settings\n"
                            "listen = [::]:8080\n"
                            "relay-port = 8901\n"
                            "db = /var/lib/tavorin-cloud/cloud.sqlite\n"
                            "device = 02-54-56-00-00-01=plant.example.org\n"
                            "device = 10.77.0.9:8898\n"
                            "seed-demo = false\n"
                            "tls-cert = /etc/tavorin-cloud/fullchain.pem\n"
                            "tls-key = /etc/tavorin-cloud/privkey.pem\n"
                            "\n"
                            "auto-enrol\n";
    QTest::newRow("the file alone")
        << full << args({})
        << ":::8080 8901 /var/lib/tavorin-cloud/cloud.sqlite QSQLITE "
           "025456000001@plant.example.org:8899 @10.77.0.9:8898 0/0 0/0 "
           "tls /etc/tavorin-cloud/fullchain.pem /etc/tavorin-cloud/privkey.pem enrol";
    // A repeatable option given on the command line replaces the file's values rather than adding
    // to them; the file's other settings still apply.
    QTest::newRow("command line wins, repeatable options too")
        << full << args({"--listen", "127.0.0.1:0", "--device", "127.0.0.1:7000", "--seed-demo"})
        << "127.0.0.1:0 8901 /var/lib/tavorin-cloud/cloud.sqlite QSQLITE @127.0.0.1:7000 0/0 0/0 "
           "tls /etc/tavorin-cloud/fullchain.pem /etc/tavorin-cloud/privkey.pem seed enrol";
    // Values keep inner spaces and any '=' after the first, as in "pa ss=". The command line's
    // --db-port 5434 wins over the file's 5433.
    QTest::newRow("PostgreSQL")
        << QByteArray("db-driver = QPSQL\ndb = tavorin\ndb-host = /run/postgresql\ndb-port = 5433\n"
                      "db-user = cloud\ndb-password = pa ss=\ndb-options = connect_timeout=5\n"
                      "free-attempts = 20\n")
        << args({"--db-port", "5434"})
        << "127.0.0.1:8080 8900 tavorin QPSQL /run/postgresql:5434 cloud/pa ss= connect_timeout=5 free 20 0/0 0/0";
    // One unknown name makes the whole file an error.
    QTest::newRow("unknown name") << QByteArray("listen = 127.0.0.1:1\ncolour = red\n") << args({})
                                  << QString();
    QTest::newRow("flag with a value") << QByteArray("seed-demo = maybe\n") << args({}) << QString();
    QTest::newRow("config names no config") << QByteArray("config = /etc/other.conf\n") << args({})
                                            << QString();
    // A bad value in the file is reported under the option's name, which is why an error may start
    // with "--" instead of naming the file.
    QTest::newRow("a bad value is the option's error") << QByteArray("listen = [::1\n") << args({})
                                                       << QString();
}

void tst_CloudProcess::configFile()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, arguments);
    QFETCH(QString, plan);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tavorin-cloud.conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(config);
    file.close();

    // Named on the command line, and as the system's file when it exists.
    for (const bool named : {true, false}) {
        QStringList withConfig = arguments;
        if (named)
            withConfig << QStringLiteral("--config") << path;
        CloudCommandLine commandLine;
        // The second argument is the default file's path; it is empty when --config names the
        // file.
        const auto outcome = commandLine.parse(withConfig, named ? QString() : path);
        if (plan.isEmpty()) {
            QCOMPARE(outcome, CloudCommandLine::Outcome::Error);
            // The error must mention the file's path or begin with an option name.
            QVERIFY(commandLine.errorText().contains(path) || commandLine.errorText().startsWith(u"--"));
            continue;
        }
        QCOMPARE(outcome, CloudCommandLine::Outcome::Run);
        QCOMPARE(describe(commandLine.plan()), plan);
    }
    // A default file that does not exist is no error; the built-in defaults apply.
    CloudCommandLine withoutFile;
    QCOMPARE(withoutFile.parse(args({}), dir.filePath(QStringLiteral("absent.conf"))),
             CloudCommandLine::Outcome::Run);
    QCOMPARE(describe(withoutFile.plan()), QStringLiteral("127.0.0.1:8080 8900  QSQLITE 0/0 0/0"));
}

void tst_CloudProcess::helpListsEveryOption()
{
    QProcess program;
    program.start(QStringLiteral(TAVORIN_CLOUD_PATH), {QStringLiteral("--help")});
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitCode(), 0);
    const QString help = QString::fromUtf8(program.readAllStandardOutput());
    // "--db " carries a trailing space so that "--db-driver" or "--db-options" alone cannot
    // satisfy it.
    for (const char *option : {"--config", "--listen", "--relay-port", "--db ", "--db-driver", "--seed-demo",
                               "--db-options", "--answer", "--list-feedback", "--verbose", "--auto-enrol", "--device", "--search-port", "--fault",
                               "--relay-fault",
                               "--help"})
        QVERIFY2(help.contains(QString::fromLatin1(option)), option);
}

void tst_CloudProcess::programServesAndQuitsOnSigterm_data()
{
    QTest::addColumn<QString>("listen");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("tls");
    QTest::newRow("IPv4") << "127.0.0.1:0" << "127.0.0.1" << false;
    // IPv6 takes brackets both in the listen option and in the URL the program prints.
    QTest::newRow("IPv6") << "[::1]:0" << "[::1]" << false;
    QTest::newRow("IPv4 over TLS") << "127.0.0.1:0" << "127.0.0.1" << true;
}

void tst_CloudProcess::programServesAndQuitsOnSigterm()
{
    QFETCH(QString, listen);
    QFETCH(QString, host);
    QFETCH(bool, tls);
    // Made for every row; only the TLS row checks it and passes its files.
    const TestCertificate certificate;
    QStringList arguments{QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("--listen"), listen,
                          QStringLiteral("--relay-port"), QStringLiteral("0"), QStringLiteral("--db"),
                          QStringLiteral(":memory:"), QStringLiteral("--seed-demo")};
    if (tls) {
        QVERIFY(certificate.isValid());
        arguments << QStringLiteral("--tls-cert") << certificate.certificateFile() << QStringLiteral("--tls-key")
                  << certificate.keyFile();
    }
    QProcess program;
    program.start(QStringLiteral(TAVORIN_CLOUD_PATH), arguments);
    QVERIFY(program.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return program.canReadLine(); }, 5000));
    const QString line = QString::fromUtf8(program.readLine());
    const QString said = tls ? QStringLiteral("HTTPS on (https://%1:\\d+), relay over TLS on port (\\d+)")
                             : QStringLiteral("HTTP on (http://%1:\\d+), relay on port (\\d+)");
    const auto match = QRegularExpression(said.arg(QRegularExpression::escape(host))).match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));
    const QString login = QStringLiteral("/api.php/User/login/account/demo/password/") + QString::fromLatin1(md5Hex("demo123"));
    // Strips the brackets, so "[::1]" becomes "::1" for QHostAddress.
    const QHostAddress address(host.mid(host.startsWith(u'[') ? 1 : 0).remove(u']'));
    const quint16 relayPort = match.captured(2).toUShort();

    std::optional<CertificateTrust> trust;
    if (tls) {
        trust.emplace(certificate.certificate());
        // curl as a client of its own: it gets in with the certificate, not without.
        QProcess curl;
        // With --cacert the test certificate is accepted and the demo sign-in returns status "1".
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--cacert"), certificate.certificateFile(),
                                            match.captured(1) + login});
        QVERIFY(curl.waitForFinished(10000));
        QVERIFY2(curl.readAllStandardOutput().contains(R"("status":"1")"), curl.readAllStandardError().constData());
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), match.captured(1) + login});
        QVERIFY(curl.waitForFinished(10000));
        QCOMPARE(curl.exitCode(), 60); // the peer's certificate cannot be checked
        // A client that does not speak TLS hears nothing but the close.
        QTcpSocket plain;
        plain.connectToHost(address, relayPort);
        QVERIFY(plain.waitForConnected(5000));
        plain.write("nobody\r\n");
        // Waits up to 5 s for the server to drop a connection that sent plaintext to the TLS relay
        // port.
        QVERIFY(QTest::qWaitFor([&] { return plain.state() == QAbstractSocket::UnconnectedState; }, 5000));
        QVERIFY(!plain.readAll().contains("NO"));
    }

    CloudTestClient client(match.captured(1));
    const HttpResult answer = client.get(login);
    const Json reply = answer.json();
    // On failure, shows the network error number and the raw body.
    QVERIFY2(reply.is_object(), qPrintable(QStringLiteral("error %1: %2").arg(answer.error).arg(QString::fromUtf8(answer.body))));
    QCOMPARE(str(reply["status"]), u"1");

    QSslSocket relay;
    if (tls)
        relay.connectToHostEncrypted(host.startsWith(u'[') ? address.toString() : host, relayPort);
    else
        relay.connectToHost(address, relayPort);
    // An unknown relay password; the server must answer with exactly the two bytes "NO".
    relay.write("nobody\r\n");
    QVERIFY(QTest::qWaitFor([&] { return relay.bytesAvailable() >= 2; }, 5000));
    // The relay connection must be encrypted exactly when the row asks for TLS.
    QCOMPARE(relay.isEncrypted(), tls);
    QCOMPARE(relay.readAll(), QByteArray("NO"));

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(5000));
    // SIGTERM must end the program with a normal exit and code 0, not with death by the signal.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void tst_CloudProcess::tlsFilesThatCannotServe_data()
{
    QTest::addColumn<QString>("certificate"); // "cert", "key" or a missing file
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error");
    // Each error must begin with the option whose file is at fault.
    QTest::newRow("no certificate file") << "missing" << "key" << "--tls-cert: cannot read ";
    QTest::newRow("the key as certificate") << "key" << "key" << "--tls-cert: " ;
    QTest::newRow("the certificate as key") << "cert" << "cert" << "--tls-key: ";
    QTest::newRow("no key file") << "cert" << "missing" << "--tls-key: cannot read ";
}

// Refused at start, with the file and why, rather than at each client's handshake.
void tst_CloudProcess::tlsFilesThatCannotServe()
{
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(QString, error);
    const TestCertificate made;
    QVERIFY(made.isValid());
    // Maps "cert" and "key" to the generated files and anything else to a path that does not
    // exist.
    const auto file = [&made](const QString &which) {
        return which == u"cert" ? made.certificateFile() : which == u"key" ? made.keyFile() : QStringLiteral("/nonexistent.pem");
    };
    QProcess program;
    program.start(QStringLiteral(TAVORIN_CLOUD_PATH),
                  loopbackServer({QStringLiteral("--tls-cert"), file(certificate), QStringLiteral("--tls-key"), file(key)}));
    QVERIFY(program.waitForFinished(5000));
    // The program must exit with code 1 within 5 s, without serving.
    QCOMPARE(program.exitCode(), 1);
    const QString said = QString::fromUtf8(program.readAllStandardError());
    // stderr must begin with the program name and then the row's option prefix.
    QVERIFY2(said.startsWith(QStringLiteral("tavorin-cloud: ") + error), qPrintable(said));
}

void tst_CloudProcess::programAnswersAndListsFeedback()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("cloud.sqlite"));
    QProcess program;
    // Given --answer and --list-feedback, the program stores the answer, prints the feedback and
    // exits, so it finishes within 5 s.
    program.start(QStringLiteral(TAVORIN_CLOUD_PATH),
                  {QStringLiteral("--db"), db, QStringLiteral("--seed-demo"), QStringLiteral("--answer"),
                   QStringLiteral("demo=We have fixed it."), QStringLiteral("--list-feedback")});
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Four non-empty lines: the first a message from demo, the last the answer just added.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.first().contains(QStringLiteral(" demo: Hello, can I reach")), qPrintable(lines.first()));
    QVERIFY2(lines.last().endsWith(QStringLiteral(" answer to demo: We have fixed it.")), qPrintable(lines.last()));

    // On the same file, an answer to an account that does not exist makes the program exit with 1.
    program.start(QStringLiteral(TAVORIN_CLOUD_PATH),
                  {QStringLiteral("--db"), db, QStringLiteral("--answer"), QStringLiteral("nobody=hi"),
                   QStringLiteral("--list-feedback")});
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitCode(), 1);
}

// CPU seconds a process used so far, from /proc.
double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Returns -1 if the process's stat file cannot be read.
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Splits after the last ')' because the command name in parentheses may contain spaces. In the
    // fields after it, indexes 11 and 12 are utime and stime, in clock ticks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Ticks divided by ticks per second give seconds; for example, 150 ticks at 100 per second is
    // 1.5 s.
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

void tst_CloudProcess::serviceGoesOnWhenDescriptorsRunOut()
{
    // 96 open files at most: fewer than the connections below, all from one address.
    QProcess program;
    // prlimit caps the server at 96 open files, soft and hard, while 200 clients connect. The
    // per-address limit is raised to 1000 so that only the file limit applies.
    program.start(QStringLiteral("prlimit"),
                  QStringList{QStringLiteral("--nofile=96:96"), QStringLiteral(TAVORIN_CLOUD_PATH)}
                      + loopbackServer({QStringLiteral("--max-connections-per-address"), QStringLiteral("1000")}));
    const QRegularExpressionMatch match = startUpLine(program);
    QVERIFY(match.hasMatch());
    const quint16 port = match.captured(2).toUShort();
    const QByteArray get = "GET /api.php/Index/newslist HTTP/1.1\r\nHost: a\r\n\r\n";

    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 200; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    QTest::qWait(2000); // connections the system's queue dropped are tried again after 1 s
    // The first one connected is served at once, and the server does not spin.
    const double cpuBefore = cpuSecondsOf(program.processId());
    crowd.front()->write(get);
    // The first client must be answered within 2 s while the others still wait for a descriptor.
    QVERIFY(QTest::qWaitFor([&] { return crowd.front()->bytesAvailable() > 0; }, 2000));
    QVERIFY(crowd.front()->readAll().startsWith("HTTP/1.1 200"));
    QTest::qWait(1000);
    const double cpuUsed = cpuSecondsOf(program.processId()) - cpuBefore;
    // Under 0.3 CPU seconds across the request and the following second, even with connections
    // still pending.
    QVERIFY2(cpuUsed < 0.3, qPrintable(QString::number(cpuUsed)));

    // Once the crowd has gone, a new client is served again.
    crowd.clear();
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    late.write(get);
    // Gives the server up to 15 s to accept and answer the new connection.
    QVERIFY(QTest::qWaitFor([&] { return late.bytesAvailable() > 0; }, 15000));
    QVERIFY(late.readAll().startsWith("HTTP/1.1 200"));

    // terminate() sends SIGTERM; the test only waits for the exit and does not check its code.
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
}

void tst_CloudProcess::verboseLogHoldsNoSecret()
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Turns on every debug category, so the log holds as much as the program can write.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TAVORIN_CLOUD_PATH), loopbackServer({QStringLiteral("--verbose")}));
    const QRegularExpressionMatch match = startUpLine(program);
    QVERIFY(match.hasMatch());

    CloudTestClient client(match.captured(1));
    // Registration sends the plain password in the form body.
    QCOMPARE(str(client.post(QStringLiteral("/api.php/User/register"),
                             {{"account", "logged"}, {"password", "Reg-Secret-1"}})
                     .json()["status"]),
             u"1");
    const QString login = QStringLiteral("/api.php/User/login/account/logged/password/")
        + QString::fromLatin1(md5Hex("Reg-Secret-1"));
    const Json user = client.get(login).json();
    QCOMPARE(str(user["status"]), u"1");
    // The edit path carries the old password's hash and the new password in plain text.
    const QString change = QStringLiteral("/api.php/User/edit/account/logged/password/%1/id/%2/newpassword/New-Secret-2")
                               .arg(QString::fromLatin1(md5Hex("Reg-Secret-1")), str(user["data"]["id"]));
    QCOMPARE(str(client.get(change).json()["status"]), u"1");
    QTcpSocket relay;
    relay.connectToHost(QHostAddress::LocalHost, match.captured(3).toUShort());
    // A relay password line, so the relay side's logging is checked too.
    relay.write("Relay-Secret-3\r\n");
    // Waits for the two-byte reply, so the line has been handled before SIGTERM.
    QVERIFY(QTest::qWaitFor([&] { return relay.bytesAvailable() >= 2; }, 5000));

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(5000));
    // Read after the exit, so the log holds everything the process wrote.
    const QByteArray log = program.readAllStandardError();
    QVERIFY2(log.contains("/api.php/User/login"), log.constData()); // it does log requests
    for (const char *secret : {"Reg-Secret-1", "New-Secret-2", "Relay-Secret-3"}) {
        QVERIFY2(!log.contains(secret), secret);
        // Neither the plain text nor its MD5 hex may appear in the log.
        QVERIFY2(!log.contains(md5Hex(secret)), secret);
    }
}

void tst_CloudProcess::repliesLeaveAsTheyAreMade_data()
{
    QTest::addColumn<bool>("signIns");
    QTest::newRow("registrations") << false;
    // Each the account's first on the server; their records share commits.
    QTest::newRow("first sign-ins") << true;
}

void tst_CloudProcess::repliesLeaveAsTheyAreMade()
{
    QFETCH(bool, signIns);
    QProcess program;
    program.start(QStringLiteral(TAVORIN_CLOUD_PATH),
                  loopbackServer({QStringLiteral("--free-attempts"), QStringLiteral("100")}));
    const QRegularExpressionMatch match = startUpLine(program);
    QVERIFY(match.hasMatch());
    const quint16 port = match.captured(2).toUShort();

    // Requests that each make or check a slow hash of a password, all
    // waiting when the server next looks: the first reply leaves when it is
    // made, not with the last one once the server has handled them all.
    constexpr int Count = 8;
    const auto registration = [](int i) {
        const QByteArray form = "account=early" + QByteArray::number(i) + "&password=pw";
        // Content-Length comes from the form: "account=early0&password=pw" is 26 bytes.
        return "POST /api.php/User/register HTTP/1.1\r\nHost: a\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + QByteArray::number(form.size()) + "\r\n\r\n" + form;
    };
    const auto signIn = [](int i) {
        return "GET /api.php/User/login/account/early" + QByteArray::number(i) + "/password/" + md5Hex("pw")
            + " HTTP/1.1\r\nHost: a\r\n\r\n";
    };
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < Count; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(clients.back()->waitForConnected(5000));
        // For sign-ins each account is registered first, one at a time, so each timed request is
        // that account's first sign-in.
        if (signIns) {
            clients.back()->write(registration(i));
            QVERIFY(QTest::qWaitFor([&] { return clients.back()->bytesAvailable() > 0; }, 5000));
            clients.back()->readAll();
        }
    }
    QTest::qWait(200); // every connection accepted
    ::kill(pid_t(program.processId()), SIGSTOP);
    // All eight requests are written while the server is stopped, so it finds them waiting
    // together when it resumes.
    for (int i = 0; i < Count; ++i) {
        clients[size_t(i)]->write(signIns ? signIn(i) : registration(i));
        // Only puts the bytes into the socket; the stopped server cannot read them yet.
        QVERIFY(clients[size_t(i)]->waitForBytesWritten(1000));
    }
    QElapsedTimer clock;
    // Timing starts just before SIGCONT.
    clock.start();
    ::kill(pid_t(program.processId()), SIGCONT);
    QList<qint64> arrivals;
    QVERIFY(QTest::qWaitFor([&] {
        for (auto &client : clients) {
            // Polls every client and records the elapsed time when its reply is read.
            if (client->bytesAvailable() > 0) {
                arrivals.append(clock.elapsed());
                client->readAll();
            }
        }
        return arrivals.size() == Count;
    }, 30000));
    // Evenly made, the first leaves after an eighth of the time; together, at the end.
    QVERIFY2(arrivals.first() < arrivals.last() / 2,
             qPrintable(QStringLiteral("first %1 ms, last %2 ms").arg(arrivals.first()).arg(arrivals.last())));

    // Ended with SIGTERM once every reply has arrived.
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
}

QTEST_GUILESS_MAIN(tst_CloudProcess)
#include "tst_cloud_process.moc"
