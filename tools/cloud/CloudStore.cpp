/*
 * Keeps the cloud server's data in a Qt SQL database under a connection name unique to each store:
 * accounts, devices, pictures as Base64 text, news, products and feedback. open() adds the
 * connection and creates any missing tables and indexes, then migrate() brings an older schema up
 * and records its version. Each query goes through CloudQuery, which borrows a prepared statement
 * from the store's cache keyed by SQL text, binds positional values and runs at once; while the
 * cached statement is still in use, the cache hands out a fresh one. Ids come from MAX(id) + 1
 * with retries, and sign-ins are queued in memory and written in one batch by
 * commitQueuedLogins().
 */
#include "CloudStore.h"

#include <QAtomicInteger>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "CloudPasswordHash.h"

#include <algorithm>
#include <utility>

namespace {

// No table auto-increments: ids are assigned by insertWithNextId(). In devices, uid 0 means no
// owner, as the uid <> 0 queries below show. password_digest stays in accounts for databases from
// the first schema.
const char *const Schema[] = {
    "CREATE TABLE IF NOT EXISTS accounts ("
    " id BIGINT NOT NULL PRIMARY KEY, account VARCHAR(64) NOT NULL UNIQUE,"
    " password_digest CHAR(32) NOT NULL, password_hash VARCHAR(255), nickname VARCHAR(255),"
    " bind_account VARCHAR(255),"
    " email VARCHAR(255), name VARCHAR(255), tel VARCHAR(64), address VARCHAR(255),"
    " remark VARCHAR(1024), last_login_time BIGINT NOT NULL, last_login_ip VARCHAR(64),"
    " login_count BIGINT NOT NULL, create_time BIGINT NOT NULL, update_time BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS devices ("
    " id BIGINT NOT NULL PRIMARY KEY, mac CHAR(12) NOT NULL UNIQUE, name VARCHAR(64),"
    " pass VARCHAR(64), func VARCHAR(16), dev_type VARCHAR(16), hardver VARCHAR(16),"
    " softver VARCHAR(16), remote INTEGER NOT NULL, uid BIGINT NOT NULL,"
    " create_time BIGINT NOT NULL, picture VARCHAR(64))",
    "CREATE TABLE IF NOT EXISTS pictures (name VARCHAR(64) NOT NULL PRIMARY KEY, data TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS news ("
    " id BIGINT NOT NULL PRIMARY KEY, picture VARCHAR(64), title VARCHAR(255),"
    " weburl VARCHAR(1024), create_time BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS products ("
    " id BIGINT NOT NULL PRIMARY KEY, sn VARCHAR(64), name VARCHAR(255), picture VARCHAR(64),"
    " weburl VARCHAR(1024), create_time BIGINT NOT NULL, img_time BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS feedback ("
    " id BIGINT NOT NULL PRIMARY KEY, uid BIGINT NOT NULL, msg TEXT, contact VARCHAR(255),"
    " system_name VARCHAR(255), kind INTEGER NOT NULL, create_time BIGINT NOT NULL,"
    " read_time BIGINT NOT NULL)",
};

// Indexes only make reads faster: a database that cannot take a new one
// (a file opened read-only) still serves.
const char *const Indexes[] = {
    // An account's devices come in id order straight from the index, with no sort.
    "CREATE INDEX IF NOT EXISTS devices_uid_id ON devices (uid, id)",
    "DROP INDEX IF EXISTS devices_uid",
    "CREATE INDEX IF NOT EXISTS devices_pass ON devices (pass)",
    "CREATE INDEX IF NOT EXISTS feedback_uid ON feedback (uid)",
};

// Shared by the SELECTs and INSERTs. readAccount(), readDevice() and readFeedback() read values by
// these positions, so a change here must be made there too.
const QString AccountColumns = QStringLiteral(
    "id, account, password_hash, nickname, bind_account, email, name, tel, address, remark,"
    " last_login_time, last_login_ip, login_count, create_time, update_time");
const QString DeviceColumns = QStringLiteral(
    "id, mac, name, pass, func, dev_type, hardver, softver, remote, uid, create_time, picture");
const QString FeedbackColumns =
    QStringLiteral("id, uid, msg, contact, system_name, kind, create_time, read_time");

// Each store needs its own QSqlDatabase connection name. The atomic counter keeps the names
// distinct even when stores are made on several threads.
QString uniqueConnectionName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("tavorin-cloud-%1").arg(counter.fetchAndAddRelaxed(1));
}

// A null QVariant of the right type would be stored as NULL; keep text columns as "".
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

CloudAccount readAccount(const QSqlQuery &q)
{
    CloudAccount a;
    a.id = q.value(0).toLongLong();
    a.account = q.value(1).toString();
    a.passwordHash = q.value(2).toString();
    a.nickname = q.value(3).toString();
    a.bindAccount = q.value(4).toString();
    a.email = q.value(5).toString();
    a.name = q.value(6).toString();
    a.tel = q.value(7).toString();
    a.address = q.value(8).toString();
    a.remark = q.value(9).toString();
    a.lastLoginTime = q.value(10).toLongLong();
    a.lastLoginIp = q.value(11).toString();
    a.loginCount = q.value(12).toLongLong();
    a.createTime = q.value(13).toLongLong();
    a.updateTime = q.value(14).toLongLong();
    return a;
}

CloudDevice readDevice(const QSqlQuery &q)
{
    CloudDevice d;
    d.id = q.value(0).toLongLong();
    d.mac = q.value(1).toString();
    d.name = q.value(2).toString();
    d.password = q.value(3).toString();
    d.func = q.value(4).toString();
    d.type = q.value(5).toString();
    d.hardwareVersion = q.value(6).toString();
    d.firmwareVersion = q.value(7).toString();
    d.remote = q.value(8).toInt() != 0;
    d.uid = q.value(9).toLongLong();
    d.createTime = q.value(10).toLongLong();
    d.picture = q.value(11).toString();
    return d;
}

CloudFeedback readFeedback(const QSqlQuery &q)
{
    CloudFeedback f;
    f.id = q.value(0).toLongLong();
    f.uid = q.value(1).toLongLong();
    f.msg = q.value(2).toString();
    f.contact = q.value(3).toString();
    f.system = q.value(4).toString();
    f.kind = q.value(5).toInt();
    f.createTime = q.value(6).toLongLong();
    f.readTime = q.value(7).toLongLong();
    return f;
}

} // namespace

// Holds its query on the store's connection. `busy` is true while a live CloudQuery uses it.
struct CloudStore::Statement {
    explicit Statement(const QString &connection, const QString &sql)
        : query(QSqlDatabase::database(connection, false))
    {
        // Rows are read once, front to back: none is kept for going back.
        query.setForwardOnly(true);
        prepared = query.prepare(sql);
    }
    QSqlQuery query;
    bool prepared = false;
    bool busy = false;
};

// Parsing and planning a statement costs more than most of them take to
// run: each is prepared at its first use and kept.
struct CloudStore::StatementCache {
    explicit StatementCache(const QString &connection)
        : connection(connection)
    {
    }

    // If the kept statement is in use, for example while an outer CloudQuery on the same SQL still
    // lives, the caller gets a new statement that is not kept. A kept statement that failed to
    // prepare is replaced, so the next use tries again.
    std::shared_ptr<Statement> take(const QString &sql)
    {
        // operator[] adds an empty pointer for SQL not seen before, which the next check fills.
        std::shared_ptr<Statement> &kept = statements[sql];
        // In use further up the stack: this use gets one of its own.
        if (kept && kept->busy)
            return std::make_shared<Statement>(connection, sql);
        if (!kept || !kept->prepared)
            kept = std::make_shared<Statement>(connection, sql);
        kept->busy = true;
        return kept;
    }

    QString connection;
    QHash<QString, std::shared_ptr<Statement>> statements;
};

// One prepared statement with positional values, run at once.
class CloudQuery
{
public:
    // Values bind by position from 0 upward, in the order of the '?' marks. A failed prepare and a
    // failed exec both leave ok() false.
    CloudQuery(CloudStore::StatementCache &cache, const QString &sql, const QVariantList &values = {})
        : m_statement(cache.take(sql))
    {
        QSqlQuery &query = m_statement->query;
        for (qsizetype i = 0; i < values.size(); ++i)
            query.bindValue(int(i), values.at(i));
        m_ok = m_statement->prepared && query.exec();
    }
    ~CloudQuery()
    {
        // Ends the statement's reading: an SQLite reader left open would keep its snapshot.
        m_statement->query.finish();
        // Only now may take() hand this statement out again.
        m_statement->busy = false;
    }
    CloudQuery(const CloudQuery &) = delete;
    CloudQuery &operator=(const CloudQuery &) = delete;

    bool ok() const { return m_ok; }
    // True only when the run touched a row. An UPDATE on a missing id gives false even though it
    // ran.
    bool changedRows() const { return m_ok && m_statement->query.numRowsAffected() > 0; }
    QSqlQuery &query() { return m_statement->query; }

private:
    std::shared_ptr<CloudStore::Statement> m_statement;
    bool m_ok = false;
};

CloudStore::CloudStore()
    : m_connection(uniqueConnectionName())
    , m_statements(std::make_unique<StatementCache>(m_connection))
{
}

// Queued sign-ins are written before closing. The cached queries go next, and the QSqlDatabase
// copy is scoped, so no handle is left on the connection when removeDatabase() runs.
CloudStore::~CloudStore()
{
    commitQueuedLogins();
    m_statements.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool CloudStore::open(const CloudDatabase &database)
{
    // The connection is added under this store's own name. A driver that Qt lacks gives an invalid
    // handle.
    QSqlDatabase db = QSqlDatabase::addDatabase(database.driver, m_connection);
    if (!db.isValid()) {
        m_error = QStringLiteral("database driver %1 is not available").arg(database.driver);
        return false;
    }
    db.setDatabaseName(database.name);
    db.setHostName(database.host);
    db.setPort(database.port);
    db.setUserName(database.user);
    db.setPassword(database.password);
    db.setConnectOptions(database.options);
    if (!db.open()) {
        m_error = db.lastError().text();
        return false;
    }
    // PostgreSQL's notices ("relation already exists, skipping" at each
    // start) would go to stderr as they are.
    if (database.driver == u"QPSQL" && !execute(QStringLiteral("SET client_min_messages TO WARNING")))
        return false;
    // A write-ahead log: a commit waits for one flush instead of several, and
    // readers do not wait for a writer. A file opened read-only keeps its mode.
    if (database.driver == u"QSQLITE" && database.name != u":memory:")
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Runs on every open; on an existing database the IF NOT EXISTS statements change nothing.
    return createSchema();
}

// Used for DDL and settings. On failure the driver's message is kept in m_error.
bool CloudStore::execute(const QString &statement)
{
    // Not prepared: PostgreSQL prepares no CREATE or ALTER.
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (q.exec(statement))
        return true;
    m_error = q.lastError().text();
    return false;
}

// Every table must be created. An index that fails is ignored.
bool CloudStore::createSchema()
{
    for (const char *statement : Schema) {
        if (!execute(QString::fromLatin1(statement)))
            return false;
    }
    for (const char *statement : Indexes)
        execute(QString::fromLatin1(statement));
    return migrate();
}

// nullopt when schema_version is empty or cannot be read: MAX over no rows gives NULL.
std::optional<int> CloudStore::recordedVersion() const
{
    CloudQuery q(*m_statements, QStringLiteral("SELECT MAX(version) FROM schema_version"));
    if (q.ok() && q.query().next() && !q.query().value(0).isNull())
        return q.query().value(0).toInt();
    return std::nullopt;
}

// With no recorded version, a password_hash column in accounts means the current schema, as a
// database just created by Schema has it. Without that column the database is version 1.
int CloudStore::schemaVersion() const
{
    if (const auto recorded = recordedVersion())
        return *recorded;
    // Before the version table: the first schema, or a database made just now.
    const bool hashed = QSqlDatabase::database(m_connection, false)
                            .record(QStringLiteral("accounts"))
                            .contains(QStringLiteral("password_hash"));
    return hashed ? SchemaVersion : 1;
}

// For example, a first-schema database with no version row gets password_hash added, its digests
// hashed and version SchemaVersion recorded. A current schema that only lacks the row gets just
// the row. All of this runs in one transaction that is rolled back on any failure.
bool CloudStore::migrate()
{
    const int version = schemaVersion();
    if (version > SchemaVersion) {
        m_error = QStringLiteral("the database has schema %1, newer than this server's %2")
                      .arg(version)
                      .arg(SchemaVersion);
        return false;
    }
    if (version == SchemaVersion && recordedVersion())
        return true;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.transaction();
    bool ok = true;
    if (version < 2) {
        // The first schema kept the digest the client sends, which signs in as it is.
        ok = execute(QStringLiteral("ALTER TABLE accounts ADD COLUMN password_hash VARCHAR(255)"));
        // The ids and digests are collected first, so the updates below do not run while this
        // query is still reading the table. The digest is trimmed because a CHAR(32) value may
        // come back padded.
        CloudQuery digests(*m_statements, QStringLiteral("SELECT id, password_digest FROM accounts"));
        QList<std::pair<qint64, QString>> accounts;
        while (ok && digests.query().next())
            accounts.append({digests.query().value(0).toLongLong(), digests.query().value(1).toString().trimmed()});
        for (const auto &[id, digest] : accounts) {
            ok = ok
                && CloudQuery(*m_statements,
                              QStringLiteral("UPDATE accounts SET password_hash = ?, password_digest = '' "
                                             "WHERE id = ?"),
                              {CloudPasswordHash::make(digest), id})
                       .ok();
        }
    }
    // schema_version keeps one row: the old rows go before the new version is written.
    ok = ok && CloudQuery(*m_statements, QStringLiteral("DELETE FROM schema_version")).ok()
        && CloudQuery(*m_statements, QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"),
                      {SchemaVersion})
               .ok();
    if (!ok || !db.commit()) {
        m_error = QStringLiteral("the database could not be brought to schema %1: %2")
                      .arg(SchemaVersion)
                      .arg(db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}

// Returns 0 when the query fails. On an empty table MAX(id) is NULL, which toLongLong() turns into
// 0, so the first id is 1.
qint64 CloudStore::nextId(const QString &table) const
{
    CloudQuery q(*m_statements, QStringLiteral("SELECT MAX(id) FROM ") + table);
    if (!q.ok() || !q.query().next())
        return 0;
    return q.query().value(0).toLongLong() + 1;
}

// 0 is the failure value everywhere, so callers test for != 0. After an insert fails, the id is
// looked up. If a row now holds it, the id was taken and the loop tries MAX + 1 again. If no row
// holds it, the insert failed for another reason and 0 is returned. After 16 lost races the result
// is also 0.
qint64 CloudStore::insertWithNextId(const QString &table, const std::function<bool(qint64)> &insert)
{
    // Another server on the same database may take the id first; then the
    // insert fails on the key and the next one is tried. A failure for any
    // other reason (a taken account name, say) ends it.
    constexpr int Attempts = 16;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const qint64 id = nextId(table);
        if (id == 0)
            return 0;
        if (insert(id))
            return id;
        CloudQuery taken(*m_statements, QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(table), {id});
        if (!taken.ok() || !taken.query().next())
            return 0;
    }
    return 0;
}

std::optional<CloudAccount> CloudStore::account(const QString &account) const
{
    static const QString sql = QStringLiteral("SELECT %1 FROM accounts WHERE account = ?").arg(AccountColumns);
    CloudQuery q(*m_statements, sql, {account});
    if (!q.ok() || !q.query().next())
        return std::nullopt;
    // Overlaid with sign-ins that are queued but not yet committed, so counts and times are
    // current.
    return withQueuedLogins(readAccount(q.query()));
}

// Reads only what a password check needs and skips the queued sign-ins.
std::optional<CloudAccount> CloudStore::credentials(const QString &account) const
{
    CloudQuery q(*m_statements, QStringLiteral("SELECT id, account, password_hash FROM accounts WHERE account = ?"),
                 {account});
    if (!q.ok() || !q.query().next())
        return std::nullopt;
    CloudAccount found;
    found.id = q.query().value(0).toLongLong();
    found.account = q.query().value(1).toString();
    found.passwordHash = q.query().value(2).toString();
    return found;
}

std::optional<CloudAccount> CloudStore::accountById(qint64 id) const
{
    static const QString sql = QStringLiteral("SELECT %1 FROM accounts WHERE id = ?").arg(AccountColumns);
    CloudQuery q(*m_statements, sql, {id});
    if (!q.ok() || !q.query().next())
        return std::nullopt;
    return withQueuedLogins(readAccount(q.query()));
}

qint64 CloudStore::addAccount(const QString &account, const QString &passwordHash,
                              const CloudAccountInfo &info, qint64 now)
{
    // password_digest is what the first schema kept; it stays empty.
    return insertWithNextId(QStringLiteral("accounts"), [&](qint64 id) {
        return CloudQuery(*m_statements,
                          QStringLiteral("INSERT INTO accounts (%1, password_digest) VALUES (?, ?, ?, ?, "
                                         "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '')")
                              .arg(AccountColumns),
                          {id, account, passwordHash, text(info.nickname), text({}), text(info.email),
                           text(info.name), text(info.tel), text(info.address), text(info.remark), 0,
                           text({}), 0, now, now})
            .ok();
    });
}

bool CloudStore::updateAccountInfo(qint64 id, const CloudAccountInfo &info, qint64 now)
{
    // Every info field is written, so an empty one sets its column to "".
    return CloudQuery(*m_statements,
                      QStringLiteral("UPDATE accounts SET nickname = ?, email = ?, name = ?, "
                                     "tel = ?, address = ?, remark = ?, update_time = ? "
                                     "WHERE id = ?"),
                      {text(info.nickname), text(info.email), text(info.name), text(info.tel),
                       text(info.address), text(info.remark), now, id})
        .changedRows();
}

bool CloudStore::setPasswordHash(qint64 id, const QString &passwordHash, qint64 now)
{
    return CloudQuery(*m_statements,
                      QStringLiteral("UPDATE accounts SET password_hash = ?, update_time = ? "
                                     "WHERE id = ?"),
                      {passwordHash, now, id})
        .changedRows();
}

void CloudStore::queueLogin(qint64 id, const QString &ip, qint64 now)
{
    // Nothing is written until commitQueuedLogins(); until then account() and accountById()
    // overlay these records.
    m_queuedLogins.append({id, ip, now});
}

// Each queued record for the id adds one to the count, and the last in queue order sets the time
// and ip. For example, two records for id 5 on a row with count 3 give count 5 and the second
// record's time and ip.
CloudAccount CloudStore::withQueuedLogins(CloudAccount account) const
{
    for (const QueuedLogin &login : m_queuedLogins) {
        if (login.id != account.id)
            continue;
        account.lastLoginTime = login.time;
        account.lastLoginIp = login.ip;
        ++account.loginCount;
    }
    return account;
}

bool CloudStore::commitQueuedLogins()
{
    // stable_sort keeps each account's records in arrival order, so the last of a run is the
    // newest. If the transaction cannot start or fails, each record is then written alone, so one
    // failing record does not take the others with it.
    if (m_queuedLogins.isEmpty())
        return true;
    // One row per account, in the order of their ids: servers that share the
    // database then lock rows in one order and cannot deadlock each other.
    QList<QueuedLogin> logins = std::exchange(m_queuedLogins, {});
    std::stable_sort(logins.begin(), logins.end(), [](const QueuedLogin &a, const QueuedLogin &b) { return a.id < b.id; });
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (db.transaction()) {
        if (storeLogins(logins) && db.commit())
            return true;
        db.rollback();
    }
    // Alone, each record fails or succeeds on its own.
    bool ok = true;
    for (const QueuedLogin &login : std::as_const(logins))
        ok = storeLogins({login}) && ok;
    if (!ok)
        m_error = db.lastError().text();
    return ok;
}

// Expects records sorted by id. Each run of equal ids becomes one UPDATE that adds the run's
// length to login_count. For example, ids 3, 3, 7 give one UPDATE for 3 adding 2 with the second
// record's time and ip, and one for 7 adding 1. A run whose id matches no row ends the call with
// false.
bool CloudStore::storeLogins(const QList<QueuedLogin> &logins)
{
    for (qsizetype i = 0; i < logins.size();) {
        const QueuedLogin &first = logins.at(i);
        qsizetype next = i + 1;
        while (next < logins.size() && logins.at(next).id == first.id)
            ++next;
        const QueuedLogin &last = logins.at(next - 1);
        if (!CloudQuery(*m_statements,
                        QStringLiteral("UPDATE accounts SET last_login_time = ?, last_login_ip = ?, "
                                       "login_count = login_count + ? WHERE id = ?"),
                        {last.time, text(last.ip), next - i, first.id})
                 .changedRows())
            return false;
        i = next;
    }
    return true;
}

// The MAC must already be in stored form; no normalization happens here.
std::optional<CloudDevice> CloudStore::device(const QString &mac) const
{
    static const QString sql = QStringLiteral("SELECT %1 FROM devices WHERE mac = ?").arg(DeviceColumns);
    CloudQuery q(*m_statements, sql, {mac});
    if (!q.ok() || !q.query().next())
        return std::nullopt;
    return readDevice(q.query());
}

bool CloudStore::addDevice(const CloudDevice &d)
{
    return insertWithNextId(QStringLiteral("devices"), [&](qint64 id) {
               return CloudQuery(*m_statements,
                                 QStringLiteral("INSERT INTO devices (%1) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                                "?, ?, ?, ?, ?)")
                                     .arg(DeviceColumns),
                                 {id, d.mac, text(d.name), text(d.password), text(d.func), text(d.type),
                                  text(d.hardwareVersion), text(d.firmwareVersion), d.remote ? 1 : 0,
                                  d.uid, d.createTime, text(d.picture)})
                   .ok();
           })
        != 0;
}

QList<CloudDevice> CloudStore::devicesOf(qint64 uid) const
{
    QList<CloudDevice> devices;
    // Uses the (uid, id) index, so the rows come in id order without a sort.
    static const QString sql = QStringLiteral("SELECT %1 FROM devices WHERE uid = ? ORDER BY id").arg(DeviceColumns);
    CloudQuery q(*m_statements, sql, {uid});
    while (q.ok() && q.query().next())
        devices.append(readDevice(q.query()));
    return devices;
}

// Only owned devices (uid <> 0) are matched, oldest id first.
QList<CloudDevice> CloudStore::activatedWithPass(const QString &pass) const
{
    QList<CloudDevice> devices;
    CloudQuery q(*m_statements,
                 QStringLiteral("SELECT %1 FROM devices WHERE uid <> 0 AND pass = ? ORDER BY id")
                     .arg(DeviceColumns),
                 {pass});
    while (q.ok() && q.query().next())
        devices.append(readDevice(q.query()));
    return devices;
}

// A query that fails or returns no row counts as in use, so the answer is true. Devices with no
// owner and the given MAC's own row are not counted.
bool CloudStore::passwordInUse(const QString &pass, const QString &mac) const
{
    CloudQuery q(*m_statements,
                 QStringLiteral("SELECT COUNT(*) FROM devices WHERE uid <> 0 AND pass = ? AND mac <> ?"),
                 {pass, mac});
    return !q.ok() || !q.query().next() || q.query().value(0).toLongLong() > 0;
}

bool CloudStore::setDeviceOwner(const QString &mac, qint64 uid, qint64 now)
{
    // create_time is set to the moment of activation.
    return CloudQuery(*m_statements,
                      QStringLiteral("UPDATE devices SET uid = ?, create_time = ? WHERE mac = ?"),
                      {uid, now, mac})
        .changedRows();
}

// An empty name or pass keeps the current value. An unknown MAC gives false before any update.
bool CloudStore::updateDevice(const QString &mac, const QString &name, const QString &pass)
{
    auto current = device(mac);
    if (!current)
        return false;
    return CloudQuery(*m_statements, QStringLiteral("UPDATE devices SET name = ?, pass = ? WHERE mac = ?"),
                      {name.isEmpty() ? current->name : name,
                       pass.isEmpty() ? current->password : pass, mac})
        .changedRows();
}

bool CloudStore::setDevicePicture(const QString &mac, const QString &picture)
{
    return CloudQuery(*m_statements, QStringLiteral("UPDATE devices SET picture = ? WHERE mac = ?"),
                      {text(picture), mac})
        .changedRows();
}

bool CloudStore::setDeviceRemote(const QString &mac, bool remote)
{
    return CloudQuery(*m_statements, QStringLiteral("UPDATE devices SET remote = ? WHERE mac = ?"),
                      {remote ? 1 : 0, mac})
        .changedRows();
}

bool CloudStore::putPicture(const QString &name, const QByteArray &data)
{
    // Base64 text keeps the column portable (no BLOB/BYTEA difference). An
    // insert that fails because another server stored the name just now
    // becomes an update.
    const QVariantList values{QString::fromLatin1(data.toBase64()), name};
    const QString update = QStringLiteral("UPDATE pictures SET data = ? WHERE name = ?");
    // An UPDATE on an existing name ends it. Otherwise an INSERT is tried. If that fails because
    // another server inserted the name meanwhile, a second UPDATE stores the data.
    return CloudQuery(*m_statements, update, values).changedRows()
        || CloudQuery(*m_statements, QStringLiteral("INSERT INTO pictures (data, name) VALUES (?, ?)"), values).ok()
        || CloudQuery(*m_statements, update, values).changedRows();
}

std::optional<QByteArray> CloudStore::picture(const QString &name) const
{
    CloudQuery q(*m_statements, QStringLiteral("SELECT data FROM pictures WHERE name = ?"), {name});
    if (!q.ok() || !q.query().next())
        return std::nullopt;
    // Decoded back from the Base64 text that putPicture() stored.
    return QByteArray::fromBase64(q.query().value(0).toString().toLatin1());
}

qint64 CloudStore::addNews(const CloudNews &n)
{
    return insertWithNextId(QStringLiteral("news"), [&](qint64 id) {
        return CloudQuery(*m_statements,
                          QStringLiteral("INSERT INTO news (id, picture, title, weburl, create_time) "
                                         "VALUES (?, ?, ?, ?, ?)"),
                          {id, text(n.picture), text(n.title), text(n.webUrl), n.createTime})
            .ok();
    });
}

// Newest first; items with equal times come by higher id.
QList<CloudNews> CloudStore::news() const
{
    QList<CloudNews> list;
    CloudQuery q(*m_statements, QStringLiteral("SELECT id, picture, title, weburl, create_time "
                                              "FROM news ORDER BY create_time DESC, id DESC"));
    while (q.ok() && q.query().next()) {
        const QSqlQuery &r = q.query();
        list.append({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(),
                     r.value(3).toString(), r.value(4).toLongLong()});
    }
    return list;
}

qint64 CloudStore::addProduct(const CloudProduct &p)
{
    return insertWithNextId(QStringLiteral("products"), [&](qint64 id) {
        return CloudQuery(*m_statements,
                          QStringLiteral("INSERT INTO products (id, sn, name, picture, weburl, "
                                         "create_time, img_time) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {id, text(p.sn), text(p.name), text(p.picture), text(p.webUrl),
                           p.createTime, p.imgTime})
            .ok();
    });
}

QList<CloudProduct> CloudStore::products() const
{
    QList<CloudProduct> list;
    CloudQuery q(*m_statements, QStringLiteral("SELECT id, sn, name, picture, weburl, create_time, "
                                              "img_time FROM products ORDER BY id"));
    while (q.ok() && q.query().next()) {
        const QSqlQuery &r = q.query();
        list.append({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(),
                     r.value(3).toString(), r.value(4).toString(), r.value(5).toLongLong(),
                     r.value(6).toLongLong()});
    }
    return list;
}

qint64 CloudStore::addFeedback(const CloudFeedback &f)
{
    return insertWithNextId(QStringLiteral("feedback"), [&](qint64 id) {
        return CloudQuery(*m_statements,
                          QStringLiteral("INSERT INTO feedback (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                              .arg(FeedbackColumns),
                          {id, f.uid, text(f.msg), text(f.contact), text(f.system), f.kind,
                           f.createTime, f.readTime})
            .ok();
    });
}

// `condition` is pasted into the SQL text, while its values are bound. The callers below pass only
// fixed conditions.
QList<CloudFeedback> CloudStore::feedbackWhere(const QString &condition,
                                              const QVariantList &values) const
{
    QList<CloudFeedback> list;
    CloudQuery q(*m_statements,
                 QStringLiteral("SELECT %1 FROM feedback WHERE %2 ORDER BY create_time, id")
                     .arg(FeedbackColumns, condition),
                 values);
    while (q.ok() && q.query().next())
        list.append(readFeedback(q.query()));
    return list;
}

CloudInbox CloudStore::inbox(qint64 uid) const
{
    // One row of three numbers: the news count, the newest news time (0 when there is none), and
    // the unread maker answers for `uid`. A failed query gives a default-constructed CloudInbox.
    CloudQuery q(*m_statements,
                 QStringLiteral("SELECT (SELECT COUNT(*) FROM news), (SELECT COALESCE(MAX(create_time), 0) FROM news),"
                                " (SELECT COUNT(*) FROM feedback WHERE uid = ? AND kind = ? AND read_time = 0)"),
                 {uid, int(CloudFeedback::FromMaker)});
    if (!q.ok() || !q.query().next())
        return {};
    const QSqlQuery &r = q.query();
    return {r.value(0).toLongLong(), r.value(1).toLongLong(), r.value(2).toLongLong()};
}

QList<CloudFeedback> CloudStore::feedbackOf(qint64 uid) const
{
    return feedbackWhere(QStringLiteral("uid = ?"), {uid});
}

QList<CloudFeedback> CloudStore::anonymousFeedback() const
{
    return feedbackWhere(QStringLiteral("kind = ?"), {int(CloudFeedback::Anonymous)});
}

QList<CloudFeedback> CloudStore::allFeedback() const
{
    // "id > 0" matches every row, since ids start at 1, and keeps the WHERE form feedbackWhere()
    // needs.
    return feedbackWhere(QStringLiteral("id > ?"), {0});
}

bool CloudStore::markAnswersRead(qint64 uid, qint64 now)
{
    // Uses ok() rather than changedRows(), so having nothing to mark still counts as success.
    return CloudQuery(*m_statements,
                      QStringLiteral("UPDATE feedback SET read_time = ? "
                                     "WHERE uid = ? AND kind = ? AND read_time = 0"),
                      {now, uid, int(CloudFeedback::FromMaker)})
        .ok();
}
