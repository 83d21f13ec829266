#pragma once
// The command line of tavorin-cloud.

#include "CloudFault.h"
#include "CloudLimits.h"
#include "CloudRelay.h"
#include "CloudStore.h"

#include <QCommandLineParser>
#include <QHostAddress>

struct CloudPlan {
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 8080;
    quint16 relayPort = 8900;
    quint16 searchPort = 1901; // the relay's device search, inside the LAN sandbox
    CloudDatabase database; // an empty name: defaultDatabase()
    QString tlsCertificate; // both empty: plain HTTP and relay
    QString tlsKey;
    bool seedDemo = false;
    bool listFeedback = false;
    bool verbose = false;
    QList<std::pair<QString, QString>> answers; // account, text
    bool autoEnrol = false;
    QList<RelayTarget> devices;
    CloudFault fault;
    QList<std::pair<QString, CloudFault>> pathFaults;
    RelayFault relayFault;
    CloudLimits limits;
};

class CloudCommandLine
{
public:
    enum class Outcome { Run, Help, Error };

    CloudCommandLine();
    // `arguments` begins with the program name. `config` is read when the
    // arguments name none with --config and it exists; options given in the
    // arguments replace those of the file.
    Outcome parse(const QStringList &arguments, const QString &config = {});
    const CloudPlan &plan() const { return m_plan; }
    QString errorText() const { return m_error; }
    QString helpText() const { return m_parser.helpText(); }

    // The configuration read when --config is not given, if it exists.
    static QString systemConfig();
    // The database file when --db is not given: in the service's state
    // folder under systemd, else in the user's data folder.
    static QString defaultDatabase();

private:
    bool readConfig(const QString &path, QStringList &arguments);
    bool readListen();
    bool readDatabase();
    bool readLimits();
    bool readDevices();
    bool readFaults();
    bool readAnswers();
    bool fail(const QString &message);

    QCommandLineParser m_parser;
    CloudPlan m_plan;
    QString m_error;
};
