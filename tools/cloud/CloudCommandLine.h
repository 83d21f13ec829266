#pragma once
// The command line of tavorin-cloud.

#include "CloudFault.h"
#include "CloudRelay.h"

#include <QCommandLineParser>
#include <QHostAddress>

struct CloudPlan {
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 8080;
    quint16 relayPort = 8900;
    quint16 searchPort = 1901; // the relay's device search, inside the LAN sandbox
    QString database;
    QString driver = QStringLiteral("QSQLITE");
    QString databaseOptions;
    bool seedDemo = false;
    bool listFeedback = false;
    bool verbose = false;
    QList<std::pair<QString, QString>> answers; // account, text
    bool autoEnrol = false;
    QList<RelayTarget> devices;
    CloudFault fault;
    QList<std::pair<QString, CloudFault>> pathFaults;
    RelayFault relayFault;
};

class CloudCommandLine
{
public:
    enum class Outcome { Run, Help, Error };

    CloudCommandLine();
    // `arguments` begins with the program name.
    Outcome parse(const QStringList &arguments);
    const CloudPlan &plan() const { return m_plan; }
    QString errorText() const { return m_error; }
    QString helpText() const { return m_parser.helpText(); }

    // The database file when --db is not given.
    static QString defaultDatabase();
    // Loopback and the LAN sandbox (10.77.0.0/22) only.
    static bool isServedAddress(const QHostAddress &address);

private:
    bool readListen();
    bool readDevices();
    bool readFaults();
    bool readAnswers();
    bool fail(const QString &message);

    QCommandLineParser m_parser;
    CloudPlan m_plan;
    QString m_error;
};
