/*
 * Holds the option parser, the plan built by parse and the last error text. Callers call parse
 * once per argument list, then read plan() on Run, helpText() on Help or errorText() on Error;
 * SimPlan holds one config per device with the shared UDP ports and verbose flag.
 */
#pragma once
// The command line of tavorin-devsim turned into the devices to serve.

#include "Ports.h"
#include "SimDeviceConfig.h"

#include <QCommandLineParser>

struct SimPlan {
    QList<SimDeviceConfig> devices;
    quint16 searchPort = Ports::searchUdp;
    quint16 routerPort = Ports::routerUdp;
    bool verbose = false;
};

class SimCommandLine
{
public:
    enum class Outcome { Run, Help, Version, Error };

    SimCommandLine();

    // `arguments` begins with the program name.
    Outcome parse(const QStringList &arguments);
    const SimPlan &plan() const { return m_plan; }
    QString errorText() const { return m_error; }
    QString helpText() const { return m_parser.helpText(); }

private:
    bool readDeviceTemplate(SimDeviceConfig &base);
    bool readEndpoints(QList<QHostAddress> &addresses, QList<quint16> &ports);
    bool readNumber(const QString &option, int min, int max, int &value);
    bool readPort(const QString &option, quint16 &port);
    bool fail(const QString &message);

    QCommandLineParser m_parser;
    SimPlan m_plan;
    QString m_error;
};
