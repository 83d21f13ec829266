#pragma once
// One run of tavorin-cli: reads the settings, carries out the command and
// writes its result as text or as one JSON object. Ends the application's
// event loop with the command's exit code.

#include "CliCommandLine.h"
#include "DeviceRecords.h"
#include "StoredDevice.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <array>

class CliLink;

class CliRun : public QObject
{
    Q_OBJECT

public:
    explicit CliRun(CliRequest request, QObject *parent = nullptr);
    // Call from the running event loop.
    void start();

private:
    using Command = void (CliRun::*)();

    void search();
    void devices();
    void status();
    void out();
    void pwm();
    void tasks();
    void taskAdd();
    void taskDel();

    // Opens the link to the request's device, then runs `command`.
    void withDevice(Command command);
    // The status reads after the IO counts: each kind the device has, then the names.
    void readStatus(QList<QByteArray> reads);
    void reportStatus();
    void finish(const QJsonObject &json, const QStringList &text);
    void fail(int exitCode, const QString &message);

    // What status gathers: the counts, then each kind's values and the names.
    struct Status {
        std::array<int, 5> counts{}; // outputs, inputs, PWM, registers, infrared
        BitList outputs;
        BitList inputs;
        PwmSettings pwm;
        RegisterValues registers;
        ChannelNames names;
    };

    CliRequest m_request;
    Status m_status;
    StoredDevices m_stored;
    QString m_tlsHost; // CloudTls::relayHost of the settings' cloud server
    CliLink *m_link = nullptr;
    bool m_finished = false;
};
