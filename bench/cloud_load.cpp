// tavorin-cloud under load on 127.0.0.1, each server a process of its own:
// 10,000 accounts and 50,000 devices; 50 clients, each signing in and
// downloading its device list over and over on a keep-alive connection:
// requests per second and p99 latency on SQLite and, when run under
// scripts/private-postgres (PGHOST set), on PostgreSQL, with one server and
// two; beside them the same clients against a bare QHttpServer route that
// returns a constant (run as `cloud_load --bare`). Then the relay's
// forwarding while a burst of writes runs, and what guessing gets past the
// rate limits. The machine's load average is printed with the figures.
// `--server PATH` runs another build's tavorin-cloud on the same load.

#include "CloudApi.h"
#include "CloudPasswordHash.h"
#include "CloudStore.h"
#include "DeviceRequest.h"
#include "Framing.h"
#include "MacAddress.h"
#include "SimDevice.h"
#include "SimServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

constexpr int Accounts = 10000;
constexpr int DevicesPerAccount = 5;
constexpr int Clients = 50;
constexpr int WarmUpMs = 1000;
constexpr int MeasureMs = 5000;
constexpr int GuessMs = 10000;
const QByteArray Password = "bench-pw";

QByteArray digest()
{
    static const QByteArray hex = QCryptographicHash::hash(Password, QCryptographicHash::Md5).toHex();
    return hex;
}

QString accountName(int i)
{
    return QStringLiteral("user%1").arg(i, 5, 10, QLatin1Char('0'));
}

// 12 hex digits of device `id` (1-based) and its password.
QString deviceMac(int id)
{
    return QStringLiteral("02aa%1").arg(id, 8, 16, QLatin1Char('0'));
}

QString devicePass(int id)
{
    return QStringLiteral("dev-pass-%1").arg(id);
}

void waitMs(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

double percentile(QList<qint64> samples, double p)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples.at(qMin(samples.size() - 1, qsizetype(p * samples.size()))) / 1e6;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine()).section(u' ', 0, 2) : QString();
}

// --- the database -----------------------------------------------------------

// The schema as the server makes it, then every row in a few statements of
// a few hundred rows each, in one transaction; one salted hash serves all
// accounts (what makes each one slow to make is what it is for).
bool seed(const CloudDatabase &where)
{
    {
        CloudStore store;
        if (!store.open(where)) {
            std::fprintf(stderr, "cloud_load: %s\n", qPrintable(store.errorString()));
            return false;
        }
    }
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(where.driver, QStringLiteral("seed"));
        db.setDatabaseName(where.name);
        db.setHostName(where.host);
        db.setPort(where.port);
        db.setUserName(where.user);
        ok = db.open() && db.transaction();
        QSqlQuery q(db);
        const QString hash = CloudPasswordHash::make(QString::fromLatin1(digest()));
        const auto insertRows = [&](const QString &head, int count, const std::function<QString(int)> &row) {
            for (int first = 1; ok && first <= count; first += 500) {
                QStringList rows;
                for (int i = first; i < first + 500 && i <= count; ++i)
                    rows << row(i);
                ok = q.exec(head + rows.join(u','));
            }
        };
        insertRows(QStringLiteral("INSERT INTO accounts (id, account, password_digest, password_hash, nickname,"
                                  " bind_account, email, name, tel, address, remark, last_login_time,"
                                  " last_login_ip, login_count, create_time, update_time) VALUES "),
                   Accounts, [&](int i) {
                       return QStringLiteral("(%1, '%2', '', '%3', 'Nick', '', 'u@example.org', 'Name', '',"
                                             " '', '', 0, '', 0, 1700000000, 1700000000)")
                           .arg(i)
                           .arg(accountName(i - 1), hash);
                   });
        insertRows(QStringLiteral("INSERT INTO devices (id, mac, name, pass, func, dev_type, hardver, softver,"
                                  " remote, uid, create_time, picture) VALUES "),
                   Accounts * DevicesPerAccount, [](int i) {
                       return QStringLiteral("(%1, '%2', 'Device %1', '%3', '0', '1', '1.0', '2.0', 1, %4,"
                                             " 1700000000, '')")
                           .arg(i)
                           .arg(deviceMac(i), devicePass(i))
                           .arg((i - 1) / DevicesPerAccount + 1);
                   });
        ok = ok && db.commit();
        if (!ok)
            std::fprintf(stderr, "cloud_load: seeding: %s\n", qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    return ok;
}

QStringList databaseArguments(const CloudDatabase &db)
{
    QStringList arguments{QStringLiteral("--db-driver"), db.driver, QStringLiteral("--db"), db.name};
    if (!db.host.isEmpty())
        arguments << QStringLiteral("--db-host") << db.host << QStringLiteral("--db-user") << db.user;
    else // two servers on one SQLite file wait for each other's writes
        arguments << QStringLiteral("--db-options") << QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    return arguments;
}

// --- the servers ------------------------------------------------------------

// The tavorin-cloud of this build, or the one `--server PATH` names (to
// compare two builds on the same load).
QString serverProgram()
{
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype given = arguments.indexOf(QStringLiteral("--server"));
    return given > 0 ? arguments.value(given + 1) : QStringLiteral(TAVORIN_CLOUD_PATH);
}

class ServerProcess
{
public:
    ~ServerProcess()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    // `program` prints "... http://127.0.0.1:PORT, relay on port N" or "PORT" on its first line.
    bool start(const QString &program, const QStringList &arguments)
    {
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(5000)
            || !waitFor([this] { return m_process.canReadLine() || m_process.state() != QProcess::Running; }, 30000))
            return false;
        const QString line = QString::fromUtf8(m_process.readLine());
        static const QRegularExpression numbers(QStringLiteral(":(\\d+), relay on port (\\d+)|^(\\d+)$"));
        const auto match = numbers.match(line.trimmed());
        if (!match.hasMatch()) {
            std::fprintf(stderr, "cloud_load: %s did not start: %s\n", qPrintable(program), qPrintable(line));
            return false;
        }
        port = quint16((match.captured(1).isEmpty() ? match.captured(3) : match.captured(1)).toUInt());
        relayPort = quint16(match.captured(2).toUInt());
        return true;
    }

    qint64 pid() const { return m_process.processId(); }

    // What it wrote to stderr so far.
    QByteArray errors() { return m_process.readAllStandardError(); }

    quint16 port = 0;
    quint16 relayPort = 0;

private:
    QProcess m_process;
};

QStringList serverArguments(const QStringList &more)
{
    return QStringList{QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("--listen"),
                       QStringLiteral("127.0.0.1:0"), QStringLiteral("--relay-port"), QStringLiteral("0")}
        + more;
}

int runBareServer()
{
    QHttpServer server;
    server.route(QStringLiteral("/bare"), [] {
        return QStringLiteral("{\"status\":\"1\",\"info\":\"constant\"}");
    });
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    if (port == 0)
        return 1;
    std::printf("%u\n", unsigned(port));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// --- the clients ------------------------------------------------------------

// Keep-alive HTTP/1.1 connections, each sending the next request of `next`
// when the answer to the last one is in; latencies and answers counted while
// `measuring`.
class HttpLoad : public QObject
{
public:
    using NextRequest = std::function<QByteArray(int connection)>;

    HttpLoad(const QList<quint16> &ports, int connections, NextRequest next)
        : m_next(std::move(next))
    {
        for (int i = 0; i < connections; ++i) {
            auto *c = new Connection{new QTcpSocket(this), {}, {}, i};
            m_connections.emplace_back(c);
            connect(c->socket, &QTcpSocket::connected, this, [this, c] { send(*c); });
            connect(c->socket, &QTcpSocket::readyRead, this, [this, c] { read(*c); });
            c->socket->connectToHost(QHostAddress::LocalHost, ports.at(i % ports.size()));
        }
    }

    // Every connection has had `count` answers.
    bool allAnswered(int count) const
    {
        return std::all_of(m_connections.cbegin(), m_connections.cend(),
                           [count](const auto &c) { return c->answered >= count; });
    }

    bool measuring = false;
    QList<qint64> latencies; // ns
    qint64 answers = 0;
    qint64 failures = 0;     // not 200, or not "status":"1"
    std::function<void(const QByteArray &body)> onBody;

private:
    // The Content-Length of a reply's head, 0 without one. Read without a
    // regular expression or a copy: the clients share the bench's one thread
    // (and the machine's cores) with what they measure.
    static qsizetype contentLength(QByteArrayView head)
    {
        static constexpr QByteArrayView name = "\r\ncontent-length:";
        for (qsizetype at = head.indexOf("\r\n"); at >= 0; at = head.indexOf("\r\n", at + 2)) {
            const QByteArrayView line = head.sliced(at);
            if (line.size() > name.size() && qstrnicmp(line.data(), name.data(), name.size()) == 0) {
                const qsizetype end = line.indexOf("\r\n", 2);
                return line.sliced(name.size(), (end < 0 ? line.size() : end) - name.size()).trimmed().toLongLong();
            }
        }
        return 0;
    }

    struct Connection {
        QTcpSocket *socket;
        QByteArray buffer;
        QElapsedTimer clock;
        int index;
        int answered = 0;
    };

    void send(Connection &c)
    {
        c.clock.start();
        c.socket->write(m_next(c.index));
    }

    void read(Connection &c)
    {
        c.buffer += c.socket->readAll();
        for (;;) {
            const qsizetype headerEnd = c.buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const qsizetype total = headerEnd + 4 + contentLength(QByteArrayView(c.buffer).first(headerEnd));
            if (c.buffer.size() < total)
                return;
            const QByteArray body = c.buffer.mid(headerEnd + 4, total - headerEnd - 4);
            const bool ok = c.buffer.startsWith("HTTP/1.1 200") && body.contains("\"status\":\"1\"");
            if (measuring) {
                latencies.append(c.clock.nsecsElapsed());
                ++answers;
                failures += ok ? 0 : 1;
            }
            ++c.answered;
            if (onBody)
                onBody(body);
            c.buffer.remove(0, total);
            send(c);
        }
    }

    NextRequest m_next;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

QByteArray getRequest(const QString &path)
{
    return "GET " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

QByteArray postRequest(const QString &path, const QByteArray &form)
{
    return "POST " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
        + QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

// Sign in, then download the device list, as the client does on its cloud
// page; `account` chooses whose each time.
HttpLoad::NextRequest signInAndDownload(const std::function<int(int connection)> &account)
{
    auto downloadNext = std::make_shared<std::vector<int>>(Clients, -1); // whose list comes next
    return [downloadNext, account](int connection) {
        int &next = downloadNext->at(size_t(connection));
        if (next >= 0) {
            const QByteArray form = "account=" + accountName(next).toLatin1() + "&password=" + digest();
            next = -1;
            return postRequest(QStringLiteral("/api.php/Device/download"), form);
        }
        next = account(connection);
        return getRequest(QStringLiteral("/api.php/User/login/account/%1/password/%2")
                              .arg(accountName(next), QString::fromLatin1(digest())));
    };
}

// Each client is one user: a server checks its password the slow way once.
int ownAccount(int connection)
{
    return connection * (Accounts / Clients);
}

// Every sign-in is the account's first on that server (one slow password check each).
int randomAccount(int)
{
    return int(QRandomGenerator::global()->bounded(Accounts));
}

// One clock for the whole run, to tell which samples fell in a measured window.
qint64 now()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed();
}

struct Figures {
    double rps = 0;
    double p99 = 0;
    qint64 failures = 0;
    qint64 from = 0, to = 0; // the measured window on now()'s clock
    double cpuUsPerRequest = 0; // the servers' CPU time (user and system) per answer
};

// CPU time a process has used so far, in clock ticks (user and system).
qint64 cpuTicks(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = file.readAll().split(')').last().simplified().split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

qint64 cpuTicks(const QList<qint64> &pids)
{
    qint64 ticks = 0;
    for (const qint64 pid : pids)
        ticks += cpuTicks(pid);
    return ticks;
}

// `servers`: the processes whose CPU time per answer is counted. It tells
// two builds apart on a shared machine, where requests per second follow
// whatever else runs.
Figures measure(const QList<quint16> &ports, int connections, const HttpLoad::NextRequest &next,
                const QList<qint64> &servers = {})
{
    HttpLoad load(ports, connections, next);
    waitFor([&] { return load.allAnswered(2); }, 60000);
    waitMs(WarmUpMs);
    load.measuring = true;
    const qint64 from = now();
    const qint64 ticksBefore = cpuTicks(servers);
    waitMs(MeasureMs);
    load.measuring = false;
    const qint64 ticksAfter = cpuTicks(servers);
    const qint64 to = now();
    const double cpuUs = double(ticksAfter - ticksBefore) * 1e6 / double(sysconf(_SC_CLK_TCK));
    return {load.answers * 1e9 / double(to - from), percentile(load.latencies, 0.99), load.failures, from, to,
            load.answers > 0 ? cpuUs / double(load.answers) : 0};
}

void print(const char *name, double value, const char *unit, const QString &note = {})
{
    std::printf("%s: %.1f %s%s\n", name, value, unit, note.isEmpty() ? "" : qPrintable(u' ' + note));
    std::fflush(stdout);
}

// --- the parts --------------------------------------------------------------

struct ReadPath {
    Figures one, two;
};

std::optional<ReadPath> readPath(const QString &label, const CloudDatabase &where)
{
    QElapsedTimer clock;
    clock.start();
    if (!seed(where))
        return std::nullopt;
    print(qPrintable(QStringLiteral("cloud_seed_%1_s").arg(label)), clock.elapsed() / 1000.0, "s",
          QStringLiteral("(%1 accounts, %2 devices)").arg(Accounts).arg(Accounts * DevicesPerAccount));
    const QStringList arguments = serverArguments(databaseArguments(where));
    ReadPath figures;
    for (const int servers : {1, 2}) {
        std::vector<std::unique_ptr<ServerProcess>> processes;
        QList<quint16> ports;
        QList<qint64> pids;
        for (int i = 0; i < servers; ++i) {
            processes.push_back(std::make_unique<ServerProcess>());
            if (!processes.back()->start(serverProgram(), arguments))
                return std::nullopt;
            ports << processes.back()->port;
            pids << processes.back()->pid();
        }
        const Figures f = measure(ports, Clients, signInAndDownload(ownAccount), pids);
        const QString name = QStringLiteral("cloud_read_%1_%2_server%3").arg(label).arg(servers).arg(servers > 1 ? u"s" : u"");
        print(qPrintable(name + QStringLiteral("_rps")), f.rps, "requests/s",
              QStringLiteral("(%1 clients; %2 failed)").arg(Clients).arg(f.failures));
        print(qPrintable(name + QStringLiteral("_p99_ms")), f.p99, "ms", QStringLiteral("(goal < 20)"));
        print(qPrintable(name + QStringLiteral("_cpu_us_per_request")), f.cpuUsPerRequest, "us",
              QStringLiteral("(the servers' CPU time per answer)"));
        (servers == 1 ? figures.one : figures.two) = f;
    }
    print(qPrintable(QStringLiteral("cloud_two_vs_one_%1").arg(label)), figures.two.rps / figures.one.rps, "x",
          QStringLiteral("(goal >= 1.3)"));
    ServerProcess server;
    if (!server.start(serverProgram(), arguments))
        return std::nullopt;
    const Figures first = measure({server.port}, Clients, signInAndDownload(randomAccount));
    print(qPrintable(QStringLiteral("cloud_first_sign_in_%1_rps").arg(label)), first.rps, "requests/s",
          QStringLiteral("(half of them sign-ins, each the account's first on the server: one PBKDF2 check; p99 %1 ms)")
              .arg(first.p99, 0, 'f', 1));
    return figures;
}

// A relay session to a simulated device, one request at a time, while 20
// clients add feedback as fast as the server takes it.
void relayDuringWrites(const CloudDatabase &where)
{
    SimServer sim;
    SimDeviceConfig config;
    bool ok = false;
    config.mac = MacAddress::parse(deviceMac(1), &ok);
    config.password = devicePass(1);
    sim.addDevice(config);
    ServerProcess server;
    if (!server.start(serverProgram(),
                      serverArguments(databaseArguments(where)
                                      + QStringList{QStringLiteral("--free-attempts"), QStringLiteral("1000000000"),
                                                    QStringLiteral("--device"),
                                                    QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort(0))})))
        return;

    QTcpSocket relay;
    relay.connectToHost(QHostAddress::LocalHost, server.relayPort);
    relay.write(devicePass(1).toUtf8() + "\r\n");
    QByteArray received;
    if (!waitFor([&] { received += relay.readAll(); return received.startsWith("OK"); }, 5000)) {
        std::fprintf(stderr, "cloud_load: the relay did not answer OK\n");
        return;
    }
    received.remove(0, 2);
    QList<std::pair<qint64, qint64>> samples; // when, round trip
    QElapsedTimer sent;
    const QByteArray request = Framing::packRequest(DeviceRequest::readIOCounts());
    QObject::connect(&relay, &QTcpSocket::readyRead, [&] {
        received += relay.readAll();
        if (Framing::replyPayloads(received).isEmpty())
            return;
        received.clear();
        samples.append({now(), sent.nsecsElapsed()});
        sent.start();
        relay.write(request);
    });
    // Each writer is one user, signed in before the burst.
    const auto writes = [counter = std::make_shared<int>(0)](int connection) {
        return postRequest(QStringLiteral("/api.php/Feedback/add"),
                           "account=" + accountName(ownAccount(connection)).toLatin1() + "&password=" + digest()
                               + "&msg=burst+" + QByteArray::number(++*counter));
    };
    sent.start();
    relay.write(request);
    const Figures burst = measure({server.port}, 20, writes);
    QList<qint64> latencies;
    for (const auto &[when, roundTrip] : std::as_const(samples)) {
        if (when >= burst.from && when <= burst.to)
            latencies.append(roundTrip);
    }
    print("cloud_relay_p99_ms_during_writes", percentile(latencies, 0.99), "ms",
          QStringLiteral("(goal < 5; %1 round trips, median %2 ms, while %3 writes/s)")
              .arg(latencies.size())
              .arg(percentile(latencies, 0.5), 0, 'f', 2)
              .arg(burst.rps, 0, 'f', 0));
}

// Wrong sign-ins from one address on one keep-alive connection, and wrong
// relay password lines from one address on 8 connections at a time, for
// GuessMs against servers with the default limits: how many were examined.
void guessing()
{
    const QStringList arguments = serverArguments(
        {QStringLiteral("--db"), QStringLiteral(":memory:"), QStringLiteral("--seed-demo"), QStringLiteral("--verbose")});
    ServerProcess login;
    ServerProcess relay;
    if (!login.start(serverProgram(), arguments)
        || !relay.start(serverProgram(), arguments))
        return;

    qint64 examinedSignIns = 0;
    qint64 refusedSignIns = 0;
    HttpLoad signIns({login.port}, 1, [guess = std::make_shared<int>(0)](int) {
        const QByteArray wrong = QCryptographicHash::hash("guess" + QByteArray::number(++*guess),
                                                          QCryptographicHash::Md5).toHex();
        return getRequest(QStringLiteral("/api.php/User/login/account/demo/password/") + QString::fromLatin1(wrong));
    });
    signIns.onBody = [&](const QByteArray &body) {
        (body.contains("not correct") ? examinedSignIns : refusedSignIns) += 1;
    };

    qint64 lines = 0;
    std::vector<std::unique_ptr<QTcpSocket>> guessers;
    std::function<void(QTcpSocket *)> guessOn = [&](QTcpSocket *socket) {
        QObject::connect(socket, &QTcpSocket::connected, [socket, &lines] {
            socket->write("guess-" + QByteArray::number(++lines) + "\r\n");
        });
        QObject::connect(socket, &QTcpSocket::disconnected, [socket, &relay] {
            socket->connectToHost(QHostAddress::LocalHost, relay.relayPort);
        });
        socket->connectToHost(QHostAddress::LocalHost, relay.relayPort);
    };
    for (int i = 0; i < 8; ++i) {
        guessers.push_back(std::make_unique<QTcpSocket>());
        guessOn(guessers.back().get());
    }
    waitMs(GuessMs);
    for (auto &socket : guessers)
        socket->disconnect();
    const qint64 examinedLines = relay.errors().count("no device has the password line");
    print("login_guesses_per_s_after_limit", examinedSignIns * 1000.0 / GuessMs, "/s",
          QStringLiteral("(goal <= 5; %1 examined, %2 refused unexamined in %3 s from one address)")
              .arg(examinedSignIns).arg(refusedSignIns).arg(GuessMs / 1000));
    print("relay_guesses_per_s_after_limit", examinedLines * 1000.0 / GuessMs, "/s",
          QStringLiteral("(goal <= 5; %1 examined of %2 lines in %3 s from one address)")
              .arg(examinedLines).arg(lines).arg(GuessMs / 1000));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == u"--bare")
        return runBareServer();
    std::printf("cloud_load_average_before: %s\n", qPrintable(loadAverage()));

    ServerProcess bare;
    if (!bare.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare")}))
        return 1;
    const Figures ceiling = measure({bare.port}, Clients, [](int) { return getRequest(QStringLiteral("/bare")); },
                                    {bare.pid()});
    print("cloud_bare_route_rps", ceiling.rps, "requests/s", QStringLiteral("(%1 clients)").arg(Clients));
    print("cloud_bare_route_p99_ms", ceiling.p99, "ms");
    print("cloud_bare_route_cpu_us_per_request", ceiling.cpuUsPerRequest, "us");

    QTemporaryDir dir;
    CloudDatabase sqlite;
    sqlite.name = dir.filePath(QStringLiteral("load.sqlite"));
    std::vector<std::pair<QString, CloudDatabase>> databases{{QStringLiteral("sqlite"), sqlite}};
    if (qEnvironmentVariableIsSet("PGHOST")) {
        CloudDatabase postgres;
        postgres.driver = QStringLiteral("QPSQL");
        postgres.name = qEnvironmentVariable("PGDATABASE");
        postgres.host = qEnvironmentVariable("PGHOST");
        postgres.user = qEnvironmentVariable("PGUSER");
        databases.emplace_back(QStringLiteral("postgres"), postgres);
    }
    for (const auto &[label, where] : databases) {
        const auto figures = readPath(label, where);
        if (!figures)
            return 1;
        print(qPrintable(QStringLiteral("cloud_read_vs_bare_%1_pct").arg(label)), 100 * figures->one.rps / ceiling.rps,
              "%", QStringLiteral("(goal >= 50)"));
        // The same comparison in CPU time per answer, which the machine's other work moves less.
        print(qPrintable(QStringLiteral("cloud_read_vs_bare_%1_cpu_pct").arg(label)),
              figures->one.cpuUsPerRequest > 0 ? 100 * ceiling.cpuUsPerRequest / figures->one.cpuUsPerRequest : 0, "%",
              QStringLiteral("(the bare route's CPU time per answer against one server's)"));
    }
    relayDuringWrites(databases.back().second);
    guessing();
    std::printf("cloud_load_average_after: %s\n", qPrintable(loadAverage()));
    return 0;
}
