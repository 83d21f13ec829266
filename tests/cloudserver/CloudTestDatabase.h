#pragma once
// The database the server tests run on. Without TAVORIN_TEST_DB: SQLite, in
// memory unless a file is named. With TAVORIN_TEST_DB=QPSQL: the private
// PostgreSQL that scripts/private-postgres started, found through libpq's
// PGHOST, PGPORT, PGUSER and PGDATABASE, and emptied for each test.

#include "CloudServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace CloudTestDatabase {

inline bool onPostgres()
{
    return qEnvironmentVariable("TAVORIN_TEST_DB") == u"QPSQL";
}

inline CloudDatabase database(const QString &sqliteFile = QStringLiteral(":memory:"))
{
    CloudDatabase db;
    if (!onPostgres()) {
        db.name = sqliteFile;
        return db;
    }
    db.driver = QStringLiteral("QPSQL");
    db.name = qEnvironmentVariable("PGDATABASE");
    db.host = qEnvironmentVariable("PGHOST");
    db.port = qEnvironmentVariable("PGPORT").toInt();
    if (db.port == 0)
        db.port = -1;
    db.user = qEnvironmentVariable("PGUSER");
    return db;
}

// A connection of the test's own to the same database, under `name`.
inline QSqlDatabase connection(const QString &name, const QString &sqliteFile = QStringLiteral(":memory:"))
{
    const CloudDatabase where = database(sqliteFile);
    QSqlDatabase db = QSqlDatabase::addDatabase(where.driver, name);
    db.setDatabaseName(where.name);
    db.setHostName(where.host);
    db.setPort(where.port);
    db.setUserName(where.user);
    db.open();
    return db;
}

// What the last test left in the private PostgreSQL is gone; SQLite in
// memory starts empty, a file is the caller's.
inline bool empty()
{
    if (!onPostgres())
        return true;
    const QString name = QStringLiteral("tavorin-test-empty");
    bool ok = false;
    {
        QSqlDatabase db = connection(name);
        QSqlQuery q(db);
        ok = db.isOpen() && q.exec(QStringLiteral("SET client_min_messages TO WARNING"))
            && q.exec(QStringLiteral("DROP SCHEMA public CASCADE"))
            && q.exec(QStringLiteral("CREATE SCHEMA public"));
        if (!ok)
            qWarning("cannot empty the test database: %s", qPrintable(db.lastError().text()));
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Opens `server` on an empty database.
inline bool open(CloudServer &server)
{
    return empty() && server.openDatabase(database());
}

// The options that give a tavorin-cloud process the same database.
inline QStringList programArguments(const QString &sqliteFile)
{
    const CloudDatabase db = database(sqliteFile);
    QStringList arguments{QStringLiteral("--db-driver"), db.driver, QStringLiteral("--db"), db.name};
    if (!db.host.isEmpty())
        arguments << QStringLiteral("--db-host") << db.host;
    if (db.port > 0)
        arguments << QStringLiteral("--db-port") << QString::number(db.port);
    if (!db.user.isEmpty())
        arguments << QStringLiteral("--db-user") << db.user;
    return arguments;
}

} // namespace CloudTestDatabase
