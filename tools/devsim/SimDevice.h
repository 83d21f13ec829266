#pragma once
// One simulated IO controller: its state and its side of the protocol, free
// of sockets. A request payload goes in, reply payloads come out; replies the
// device sends on its own (an infrared study finishing, an input changing)
// leave through `report`.

#include "SimDeviceConfig.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>

class SimDevice : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxChannels = 64; // per kind, for the IO split
    static constexpr quint8 MaxTaskId = 254;  // 255 means "list full"

    explicit SimDevice(const SimDeviceConfig &config, QObject *parent = nullptr);

    // Identity as configured and the faults it shows; state lives below.
    const SimDeviceConfig &config() const { return m_config; }

    // Answers one request payload. Unknown codes and requests of the wrong
    // length or with arguments the device cannot take get FF and the code.
    QList<QByteArray> handleRequest(QByteArrayView payload);
    // The password line without its CR LF.
    bool acceptsPassword(QByteArrayView line) const;
    // The 36-byte answer to the UDP search.
    QByteArray searchReply() const;
    // The reply payload to a router-join request payload; empty when the
    // device does not answer it.
    QByteArray handleRouterRequest(QByteArrayView payload);

    QString name() const;
    QByteArray nameBytes() const { return m_nameBytes; }
    QString password() const { return QString::fromUtf8(m_password); }
    BitList outputs() const { return m_outputs; }
    BitList startupOutputs() const { return m_startupOutputs; }
    BitList inputs() const { return m_inputs; }
    PwmSettings pwm() const { return m_pwm; }
    RegisterValues registers() const { return m_registers; }
    ChannelNames names(ChannelKind kind) const;
    BitList infraredStudied() const { return m_studied; }
    TimedTasks tasks() const { return m_tasks; }
    QDateTime clock() const;
    QByteArray joinedSsid() const { return m_joinedSsid; }

    // Changes an input and reports it when it changed.
    void setInput(int index, bool on);
    void setRegister(int index, float value);
    // One tick of the living device: the next input flips, registers drift.
    void step();
    // Runs, once per device-clock minute, the enabled tasks due in it; their
    // replies go out as reports. A timer calls it every second.
    void runDueTasks();

signals:
    void report(const QByteArray &payload);
    // Every request payload, before it is answered (tests follow the order).
    void requestReceived(const QByteArray &payload);

private:
    using Handler = QByteArray (SimDevice::*)(QByteArrayView);
    struct Request {
        quint8 code;
        qsizetype length; // whole payload, code included
        Handler handler;
    };
    static const Request *findRequest(quint8 code);

    static QByteArray incompatible(quint8 code);
    static QByteArray reply(quint8 code, QByteArrayView fields);

    QByteArray outSet(QByteArrayView r);
    QByteArray outSetAll(QByteArrayView r);
    QByteArray outGetAll(QByteArrayView r);
    QByteArray inGetAll(QByteArrayView r);
    QByteArray pwmDutySet(QByteArrayView r);
    QByteArray pwmGetAll(QByteArrayView r);
    QByteArray pwmHzSet(QByteArrayView r);
    QByteArray redCreate(QByteArrayView r);
    QByteArray redStudy(QByteArrayView r);
    QByteArray redSend(QByteArrayView r);
    QByteArray redRemove(QByteArrayView r);
    QByteArray regGetAll(QByteArrayView r);
    QByteArray taskGetList(QByteArrayView r);
    QByteArray taskAdd(QByteArrayView r);
    QByteArray taskSetState(QByteArrayView r);
    QByteArray taskGetTime(QByteArrayView r);
    QByteArray taskSetTime(QByteArrayView r);
    QByteArray nameSet(QByteArrayView r);
    QByteArray nameGet(QByteArrayView r);
    QByteArray nameGetAll(QByteArrayView r);
    QByteArray sysSetIO(QByteArrayView r);
    QByteArray sysSetPassword(QByteArrayView r);
    QByteArray sysSetName(QByteArrayView r);
    QByteArray sysGetName(QByteArrayView r);
    QByteArray sysGetInfo(QByteArrayView r);
    QByteArray sysSave(QByteArrayView r);
    QByteArray sysGetIO(QByteArrayView r);

    QByteArray ioCounts(quint8 code) const;
    QByteArray nameRecord(ChannelKind kind, int index) const;
    QByteArray inputsReply() const;
    int channelCount(ChannelKind kind) const;
    int infraredCapacity() const;
    void resizeChannels(int outputs, int inputs, int pwm, int registers);
    void resizeNames(ChannelKind kind, int count);
    static bool inRange(quint8 n, int count) { return n >= 1 && n <= count; }
    void finishStudy(quint8 slot, quint64 epoch);
    quint8 freeTaskId() const;
    static bool isDue(const TimedTask &task, const QDateTime &now);
    quint32 clockSeconds() const;

    SimDeviceConfig m_config;
    QByteArray m_nameBytes; // 16 bytes as the device stores them
    QByteArray m_password; // as the device stores it: bytes
    BitList m_outputs;
    BitList m_startupOutputs;
    BitList m_inputs;
    PwmSettings m_pwm;
    RegisterValues m_registers;
    std::array<QList<QByteArray>, ChannelInfrared + 1> m_names; // 14-byte records as received
    BitList m_studied;
    quint64 m_infraredEpoch = 0; // grows when slots renumber, so a pending study knows
    TimedTasks m_tasks;
    quint32 m_clockBase = 0;
    QElapsedTimer m_clockSince;
    QByteArray m_joinedSsid;
    int m_nextInputToFlip = 0;
    QTimer m_changeTimer;
    QTimer m_taskTimer;
    qint64 m_lastTaskMinute = -1;
};
