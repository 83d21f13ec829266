/*
 * Serves Modbus requests from ModbusServer for devices registered by unit id, reading from and
 * writing to each DeviceLink. onRequest checks the unit and its availability. It answers reads at
 * once from the current DeviceState through readBits or readWords, and passes writes to writeCoils
 * or writeHolding. Those validate the whole request, turn it into one DeviceRequest command per
 * coil or register and hand the list to writeCommands. There a shared counter, flag and timer make
 * sure the reply goes out only once.
 */
#include "ModbusBridge.h"

#include "DeviceLink.h"
#include "DeviceRequest.h"
#include "HomeAssistantDiscovery.h"

#include "Wire.h"

#include <QTimer>

#include <cmath>

namespace {

using Ex = QModbusExceptionResponse;
constexpr quint16 CoilOn = 0xFF00;
// Modbus read limits: 2000 bits pack into 250 bytes and 125 words take 250 bytes, so with the byte
// count and function code a reply stays within a 253-byte PDU.
constexpr quint16 MaxReadBits = 2000;
constexpr quint16 MaxReadWords = 125;
constexpr int MaxDuty = 100;

// i is a byte offset into the request data: the address sits at 0, the count or single value at 2.
quint16 wordAt(const QByteArray &data, int i)
{
    return Wire::readBigEndian16(data, i);
}

QList<quint16> holdingWords(const DeviceState &state)
{
    QList<quint16> out;
    // Channel k+1 yields words 2k and 2k+1; with two channels the list is duty1, freq1, duty2,
    // freq2.
    for (const PwmSetting &pwm : state.pwm)
        out << pwm.duty << pwm.frequencyHz;
    return out;
}

QList<quint16> inputWords(const DeviceState &state)
{
    QList<quint16> out;
    for (float value : state.registers)
        out << ModbusBridge::registerWord(value);
    return out;
}

} // namespace

ModbusBridge::ModbusBridge(int writeTimeoutMs, QObject *parent)
    : QObject(parent)
    , m_server(new ModbusServer(this))
    , m_writeTimeoutMs(writeTimeoutMs)
{
    connect(m_server, &ModbusServer::requestReceived, this, &ModbusBridge::onRequest);
}

void ModbusBridge::addDevice(int unit, DeviceLink *link)
{
    m_units.insert(unit, link);
}

bool ModbusBridge::listen(const QString &host, quint16 port, QString *error)
{
    if (!m_server->listen(host, port, error))
        return false;
    // Logs the server's bound port, which differs from the argument when 0 was given.
    qCInfo(lcGatewayModbus).noquote() << QStringLiteral("listening on %1:%2").arg(host).arg(m_server->port());
    return true;
}

quint16 ModbusBridge::registerWord(float value)
{
    // Example: 23.46 gives 234.6, rounded to 235; -1.5 gives -15, stored as the word 65521; 4000.0
    // gives 40000, clamped to 32767 so the cast cannot wrap.
    const double scaled = std::round(double(value) * 10);
    return quint16(qint16(std::clamp(scaled, -32768.0, 32767.0)));
}

void ModbusBridge::onRequest(quint8 unit, const QModbusRequest &request, const ModbusServer::Reply &reply)
{
    const QModbusPdu::FunctionCode fc = request.functionCode();
    // Logs the reason and replies with an exception for this function code; callers return right
    // after it, so the request is answered once.
    auto refuse = [&](Ex::ExceptionCode code, const QString &why) {
        qCWarning(lcGatewayModbus).noquote()
            << QStringLiteral("unit %1 function %2: %3 (exception %4)").arg(unit).arg(int(fc)).arg(why).arg(int(code));
        reply(Ex(fc, code));
    };
    DeviceLink *link = m_units.value(unit);
    if (!link)
        return refuse(Ex::GatewayPathUnavailable, QStringLiteral("no device has this unit id"));
    if (!link->isAvailable())
        return refuse(Ex::GatewayTargetDeviceFailedToRespond, QStringLiteral("the device is unavailable"));
    const QByteArray &data = request.data();
    // Function codes 1 to 4 are the reads; their data is exactly a 2-byte start address and a
    // 2-byte count.
    const bool isRead = fc >= QModbusPdu::ReadCoils && fc <= QModbusPdu::ReadInputRegisters;
    if (isRead && data.size() != 4)
        return refuse(Ex::IllegalDataValue, QStringLiteral("a read takes an address and a count"));
    const DeviceState &state = link->state();
    QModbusResponse response;
    switch (fc) {
    case QModbusPdu::ReadCoils:
        response = readBits(request, state.outputs);
        break;
    case QModbusPdu::ReadDiscreteInputs:
        response = readBits(request, state.inputs);
        break;
    case QModbusPdu::ReadHoldingRegisters:
        response = readWords(request, holdingWords(state));
        break;
    case QModbusPdu::ReadInputRegisters:
        response = readWords(request, inputWords(state));
        break;
    // Writes reply themselves, possibly after the device confirmed, so they return instead of
    // reaching the reply below.
    case QModbusPdu::WriteSingleCoil:
    case QModbusPdu::WriteMultipleCoils:
        return writeCoils(link, request, reply);
    case QModbusPdu::WriteSingleRegister:
    case QModbusPdu::WriteMultipleRegisters:
        return writeHolding(link, request, reply);
    default:
        return refuse(Ex::IllegalFunction, QStringLiteral("not served"));
    }
    // readBits and readWords return exceptions as responses whose first data byte is the exception
    // code; refuse logs that code and sends it again.
    if (response.isException())
        return refuse(Ex::ExceptionCode(quint8(response.data().at(0))), QStringLiteral("the device has no such address or count"));
    reply(response);
}

QModbusResponse ModbusBridge::readBits(const QModbusRequest &request, const BitList &bits) const
{
    const quint16 address = wordAt(request.data(), 0), count = wordAt(request.data(), 2);
    // A zero or over-limit count is an illegal value, checked before the address range.
    if (count == 0 || count > MaxReadBits)
        return Ex(request.functionCode(), Ex::IllegalDataValue);
    // The quint16 operands promote to int, so the sum cannot wrap. With 16 outputs, address 10 and
    // count 6 pass, while count 7 is refused.
    if (address + count > bits.size())
        return Ex(request.functionCode(), Ex::IllegalDataAddress);
    // Bits pack least significant first: count 10 needs 2 bytes, and the tenth requested bit lands
    // in bit 1 of the second byte.
    QByteArray packed((count + 7) / 8, '\0');
    for (int i = 0; i < count; ++i) {
        if (bits.at(address + i))
            packed[i / 8] = char(packed.at(i / 8) | (1 << (i % 8)));
    }
    return QModbusResponse(request.functionCode(), QByteArray(1, char(packed.size())) + packed);
}

QModbusResponse ModbusBridge::readWords(const QModbusRequest &request, const QList<quint16> &values) const
{
    const quint16 address = wordAt(request.data(), 0), count = wordAt(request.data(), 2);
    if (count == 0 || count > MaxReadWords)
        return Ex(request.functionCode(), Ex::IllegalDataValue);
    if (address + count > values.size())
        return Ex(request.functionCode(), Ex::IllegalDataAddress);
    QByteArray out(1, char(count * 2));
    for (int i = 0; i < count; ++i)
        Wire::appendBigEndian16(out, values.at(address + i));
    return QModbusResponse(request.functionCode(), out);
}

// Every value is checked before anything is sent: a bad request switches nothing.
void ModbusBridge::writeCoils(DeviceLink *link, const QModbusRequest &request, const ModbusServer::Reply &reply)
{
    const QByteArray &data = request.data();
    const QModbusPdu::FunctionCode fc = request.functionCode();
    const bool single = fc == QModbusPdu::WriteSingleCoil;
    // Multiple-write data is address, count, byte count, then the value bytes, and the byte count
    // at offset 4 must equal what follows it. A single write is exactly address and value.
    if (data.size() < 4 || (single && data.size() != 4)
        || (!single && (data.size() < 5 || quint8(data.at(4)) != data.size() - 5)))
        return reply(Ex(fc, Ex::IllegalDataValue));
    const quint16 address = wordAt(data, 0);
    const quint16 count = single ? 1 : wordAt(data, 2);
    if (single && wordAt(data, 2) != CoilOn && wordAt(data, 2) != 0) {
        qCWarning(lcGatewayModbus).noquote() << QStringLiteral("coil %1: value %2 is neither FF00 nor 0000 (exception 3)")
                                                    .arg(address).arg(wordAt(data, 2), 4, 16, QLatin1Char('0'));
        return reply(Ex(fc, Ex::IllegalDataValue));
    }
    // The byte count must fit the coil count: 10 coils need exactly (10+7)/8 = 2 value bytes.
    if (count == 0 || (!single && (count + 7) / 8 != data.size() - 5))
        return reply(Ex(fc, Ex::IllegalDataValue));
    if (address + count > link->state().counts[ChannelOutput]) {
        qCWarning(lcGatewayModbus).noquote() << QStringLiteral("coil %1 (+%2): the device has no such output (exception 2)").arg(address).arg(count);
        return reply(Ex(fc, Ex::IllegalDataAddress));
    }
    QList<QByteArray> commands;
    for (int i = 0; i < count; ++i) {
        // Coil i takes its value from bit i%8 of value byte i/8, and 0-based coil address a is
        // device output a+1.
        const bool on = single ? wordAt(data, 2) == CoilOn : (quint8(data.at(5 + i / 8)) >> (i % 8)) & 1;
        const quint8 n = quint8(address + i + 1);
        commands << (on ? DeviceRequest::outputOn(n) : DeviceRequest::outputOff(n));
    }
    // One command per coil: writing 10 coils sends 10 commands, and the reply waits for all of
    // them.
    writeCommands(link, request, commands, reply);
}

void ModbusBridge::writeHolding(DeviceLink *link, const QModbusRequest &request, const ModbusServer::Reply &reply)
{
    const QByteArray &data = request.data();
    const QModbusPdu::FunctionCode fc = request.functionCode();
    const bool single = fc == QModbusPdu::WriteSingleRegister;
    if (data.size() < 4 || (single && data.size() != 4)
        || (!single && (data.size() < 5 || quint8(data.at(4)) != data.size() - 5)))
        return reply(Ex(fc, Ex::IllegalDataValue));
    const quint16 address = wordAt(data, 0);
    const quint16 count = single ? 1 : wordAt(data, 2);
    if (count == 0 || (!single && count * 2 != data.size() - 5))
        return reply(Ex(fc, Ex::IllegalDataValue));
    // Two registers per PWM channel: a device with 4 channels has holding registers 0 to 7, so 3
    // registers at address 6 are refused.
    if (address + count > 2 * link->state().counts[ChannelPwm]) {
        qCWarning(lcGatewayModbus).noquote() << QStringLiteral("holding register %1 (+%2): the device has no such PWM channel (exception 2)").arg(address).arg(count);
        return reply(Ex(fc, Ex::IllegalDataAddress));
    }
    QList<QByteArray> commands;
    for (int i = 0; i < count; ++i) {
        // Example: address 3 with count 2 sets the frequency of channel 2 (register 3) and the
        // duty of channel 3 (register 4).
        const int at = address + i;
        const quint16 value = single ? wordAt(data, 2) : wordAt(data, 5 + 2 * i);
        const quint8 n = quint8(at / 2 + 1);
        const bool duty = at % 2 == 0;
        // A value out of range returns before writeCommands, so the commands gathered so far are
        // never sent.
        if ((duty && value > MaxDuty) || (!duty && value < HomeAssistantDiscovery::MinPwmFrequencyHz)) {
            qCWarning(lcGatewayModbus).noquote() << QStringLiteral("holding register %1: %2 is out of range (exception 3)").arg(at).arg(value);
            return reply(Ex(fc, Ex::IllegalDataValue));
        }
        commands << (duty ? DeviceRequest::setPwmDuty(n, quint8(value)) : DeviceRequest::setPwmFrequency(n, value));
    }
    writeCommands(link, request, commands, reply);
}

// The answer goes once every command was confirmed, within the time-out.
void ModbusBridge::writeCommands(DeviceLink *link, const QModbusRequest &request, QList<QByteArray> commands,
                                 const ModbusServer::Reply &reply)
{
    // Shared by the timer slot and every command callback: left counts the confirmations still
    // awaited, and answered turns every later answer into a no-op.
    struct Write {
        int left = 0;
        bool answered = false;
        QTimer timer;
    };
    auto write = std::make_shared<Write>();
    write->left = int(commands.size());
    const QModbusPdu::FunctionCode fc = request.functionCode();
    // Single writes echo the request; multiple writes give address and count.
    const QModbusResponse done(fc, request.data().left(4));
    auto answer = [write, reply](const QModbusResponse &response) {
        if (std::exchange(write->answered, true))
            return;
        write->timer.stop();
        // The timer's slot holds this state: let it go.
        write->timer.disconnect();
        reply(response);
    };
    write->timer.setSingleShot(true);
    connect(&write->timer, &QTimer::timeout, this, [answer, fc] {
        qCWarning(lcGatewayModbus).noquote() << QStringLiteral("function %1: the device did not confirm in time (exception 11)").arg(int(fc));
        answer(Ex(fc, Ex::GatewayTargetDeviceFailedToRespond));
    });
    // Started before the commands go out, so it also covers a command whose callback never comes.
    write->timer.start(m_writeTimeoutMs);
    for (const QByteArray &command : std::as_const(commands)) {
        link->command(command, [write, answer, done, fc](bool ok) {
            // The first refusal answers at once; commands of the same request that were already
            // sent are not undone.
            if (!ok) {
                qCWarning(lcGatewayModbus).noquote() << QStringLiteral("function %1: the device refused the write (exception 4)").arg(int(fc));
                answer(Ex(fc, Ex::ServerDeviceFailure));
            } else if (--write->left == 0) {
                answer(done);
            }
        });
    }
}
