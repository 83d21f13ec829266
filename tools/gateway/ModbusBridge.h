#pragma once
// The devices on Modbus TCP, one unit id each:
//   coils              0..      outputs (read, write)
//   discrete inputs    0..      inputs
//   holding registers  2k, 2k+1 duty (0..100 %) and frequency (Hz) of PWM channel k+1
//   input registers    0..      registers, value x 10 as a signed 16-bit number
// Reads answer from the kept state; a write is answered once the device
// confirmed it, or with an exception when it refused or did not answer.

#include "DeviceRecords.h"
#include "ModbusServer.h"

#include <QHash>
#include <QObject>

class DeviceLink;

class ModbusBridge : public QObject
{
    Q_OBJECT

public:
    explicit ModbusBridge(int writeTimeoutMs, QObject *parent = nullptr);
    void addDevice(int unit, DeviceLink *link);
    bool listen(const QString &host, quint16 port, QString *error);
    quint16 port() const { return m_server->port(); }

    // The input-register form of a register value.
    static quint16 registerWord(float value);

private:
    void onRequest(quint8 unit, const QModbusRequest &request, const ModbusServer::Reply &reply);
    QModbusResponse readBits(const QModbusRequest &request, const BitList &bits) const;
    QModbusResponse readWords(const QModbusRequest &request, const QList<quint16> &words) const;
    void writeCommands(DeviceLink *link, const QModbusRequest &request, QList<QByteArray> commands,
                       const ModbusServer::Reply &reply);
    void writeCoils(DeviceLink *link, const QModbusRequest &request, const ModbusServer::Reply &reply);
    void writeHolding(DeviceLink *link, const QModbusRequest &request, const ModbusServer::Reply &reply);

    ModbusServer *m_server;
    int m_writeTimeoutMs;
    QHash<int, DeviceLink *> m_units;
};
