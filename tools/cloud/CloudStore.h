#pragma once
// The server's database through QtSql: accounts (a salted hash of the
// password digest, see CloudPasswordHash),
// devices, pictures, news, products and feedback. Plain SQL that SQLite and
// PostgreSQL both take; ids are handed out here, not by the database.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

// Where the database is: a QtSql driver and what it connects with.
struct CloudDatabase {
    QString driver = QStringLiteral("QSQLITE");
    QString name;         // SQLite: the file (":memory:" keeps nothing); PostgreSQL: the database
    QString host;         // PostgreSQL: a host name, an address or its Unix socket's folder
    int port = -1;        // -1: the driver's default
    QString user, password;
    QString options;      // the driver's connect options (QSqlDatabase::setConnectOptions)
};

struct CloudAccount {
    qint64 id = 0;
    QString account;
    QString passwordHash; // CloudPasswordHash of the digest the client sends
    QString nickname, bindAccount, email, name, tel, address, remark;
    qint64 lastLoginTime = 0;
    QString lastLoginIp;
    qint64 loginCount = 0;
    qint64 createTime = 0;
    qint64 updateTime = 0;
};

// The editable information of an account, in the form's order.
struct CloudAccountInfo {
    QString nickname, email, name, tel, address, remark;
};

struct CloudDevice {
    qint64 id = 0;
    QString mac; // 12 lower-case hex digits
    QString name;
    QString password; // the device password; also what the relay matches
    QString func = QStringLiteral("0");
    QString type = QStringLiteral("1");
    QString hardwareVersion, firmwareVersion;
    bool remote = true; // the device allows remote control
    qint64 uid = 0;     // owning account; 0 while not activated
    qint64 createTime = 0;
    QString picture; // picture name, empty when none
};

struct CloudNews {
    qint64 id = 0;
    QString picture, title, webUrl;
    qint64 createTime = 0;
};

struct CloudProduct {
    qint64 id = 0;
    QString sn, name, picture, webUrl;
    qint64 createTime = 0;
    qint64 imgTime = 0;
};

struct CloudFeedback {
    enum Kind { FromUser = 0, FromMaker = 1, Anonymous = 2 };
    qint64 id = 0;
    qint64 uid = 0;
    QString msg, contact, system;
    int kind = FromUser;
    qint64 createTime = 0;
    qint64 readTime = 0;
};

// What a sign-in's record shows besides the account.
struct CloudInbox {
    qint64 newsCount = 0;
    qint64 newsTime = 0;      // the newest news item's, 0 without news
    qint64 unreadAnswers = 0; // the maker's answers not yet handed over
};

class CloudStore
{
public:
    CloudStore();
    ~CloudStore();
    CloudStore(const CloudStore &) = delete;
    CloudStore &operator=(const CloudStore &) = delete;

    // Opens the database and creates the tables that are missing; brings a
    // database of an older schema up to date in place.
    bool open(const CloudDatabase &database);
    // The schema this build writes; schema_version holds the database's.
    static constexpr int SchemaVersion = 2;
    int schemaVersion() const;
    QString errorString() const { return m_error; }

    std::optional<CloudAccount> account(const QString &account) const;
    std::optional<CloudAccount> accountById(qint64 id) const;
    // What a sign-in checks, read alone: id, account and passwordHash (the rest stays empty).
    std::optional<CloudAccount> credentials(const QString &account) const;
    // The new account's id, 0 when it could not be stored.
    qint64 addAccount(const QString &account, const QString &passwordHash,
                      const CloudAccountInfo &info, qint64 now);
    bool updateAccountInfo(qint64 id, const CloudAccountInfo &info, qint64 now);
    bool setPasswordHash(qint64 id, const QString &passwordHash, qint64 now);
    // A sign-in's record (time, address, count) waits for commitQueuedLogins(),
    // which stores every one queued in a single transaction: sign-ins that
    // arrive together share one flush. Until then the account reads here
    // show it; a reply that may report it must not leave before the commit.
    void queueLogin(qint64 id, const QString &ip, qint64 now);
    bool hasQueuedLogins() const { return !m_queuedLogins.isEmpty(); }
    // False when a record could not be stored (each is tried on its own
    // when the transaction fails).
    bool commitQueuedLogins();

    std::optional<CloudDevice> device(const QString &mac) const;
    bool addDevice(const CloudDevice &device);
    QList<CloudDevice> devicesOf(qint64 uid) const;
    QList<CloudDevice> activatedWithPass(const QString &pass) const;
    // An activated device other than `mac` has this password.
    bool passwordInUse(const QString &pass, const QString &mac) const;
    bool setDeviceOwner(const QString &mac, qint64 uid, qint64 now);
    // Empty values keep what is stored.
    bool updateDevice(const QString &mac, const QString &name, const QString &pass);
    bool setDevicePicture(const QString &mac, const QString &picture);
    bool setDeviceRemote(const QString &mac, bool remote);

    bool putPicture(const QString &name, const QByteArray &data);
    std::optional<QByteArray> picture(const QString &name) const;

    qint64 addNews(const CloudNews &news);
    QList<CloudNews> news() const;
    qint64 addProduct(const CloudProduct &product);
    QList<CloudProduct> products() const;

    qint64 addFeedback(const CloudFeedback &entry);
    // In one query: the news and the account's undelivered answers, counted.
    CloudInbox inbox(qint64 uid) const;
    QList<CloudFeedback> feedbackOf(qint64 uid) const;
    QList<CloudFeedback> anonymousFeedback() const;
    // Every entry, oldest first.
    QList<CloudFeedback> allFeedback() const;
    bool markAnswersRead(qint64 uid, qint64 now);

    // A statement prepared once and kept while its connection is open.
    struct Statement;
    struct StatementCache;

private:
    struct QueuedLogin {
        qint64 id;
        QString ip;
        qint64 time;
    };
    CloudAccount withQueuedLogins(CloudAccount account) const;
    bool storeLogins(const QList<QueuedLogin> &logins);

    bool execute(const QString &statement);
    bool createSchema();
    std::optional<int> recordedVersion() const;
    bool migrate();
    qint64 nextId(const QString &table) const;
    // Stores a row under the next free id: the id, or 0 when it failed.
    qint64 insertWithNextId(const QString &table, const std::function<bool(qint64 id)> &insert);
    QList<CloudFeedback> feedbackWhere(const QString &condition, const QVariantList &values) const;

    QString m_connection;
    QString m_error;
    QList<QueuedLogin> m_queuedLogins; // in arrival order
    std::unique_ptr<StatementCache> m_statements;
};
