/*
 * Builds request payloads as the command byte followed by its arguments. Each builder returns a
 * new QByteArray and keeps no state. Multi-byte numbers, fixed-width text fields, task bodies and
 * channel names are encoded by Wire, and the reply to each request carries the same code with bit
 * 7 set.
 */
#include "DeviceRequest.h"

#include "Wire.h"

namespace DeviceRequest {

using Wire::bytes;

QByteArray outputOff(quint8 n) { return bytes({0x01, n}); }
QByteArray outputOn(quint8 n) { return bytes({0x02, n}); }
QByteArray outputToggle(quint8 n) { return bytes({0x03, n}); }
QByteArray allOutputsOff() { return bytes({0x04}); }
QByteArray allOutputsOn() { return bytes({0x05}); }
QByteArray readOutputs() { return bytes({0x0A}); }
QByteArray readInputs() { return bytes({0x14}); }
QByteArray setPwmDuty(quint8 n, quint8 duty) { return bytes({0x22, n, duty}); }
QByteArray readPwm() { return bytes({0x24}); }
QByteArray addInfraredSlot() { return bytes({0x28}); }
QByteArray learnInfrared(quint8 slot, quint8 times) { return bytes({0x29, slot, times}); }
QByteArray sendInfrared(quint8 slot) { return bytes({0x2A, slot}); }
QByteArray removeInfraredSlot(quint8 slot) { return bytes({0x2B, slot}); }
QByteArray readRegisters() { return bytes({0x40}); }
QByteArray readTasks(quint8 output) { return bytes({0x50, output}); }
QByteArray readChannelNames() { return bytes({0x63}); }
QByteArray setIOCounts(quint8 outputs, quint8 inputs, quint8 pwm, quint8 registers)
{
    return bytes({0x72, outputs, inputs, pwm, registers});
}
QByteArray saveSettings() { return bytes({0x7A}); }
QByteArray readIOCounts() { return bytes({0x7E}); }
QByteArray readDeviceInfo() { return bytes({0x70}); }
QByteArray readDeviceName() { return bytes({0x75}); }

QByteArray setPwmFrequency(quint8 n, quint16 hz)
{
    QByteArray out = bytes({0x32, n});
    // The frequency goes high byte first, so n = 1 at 1000 Hz gives 32 01 03 E8.
    Wire::appendBigEndian16(out, hz);
    return out;
}

QByteArray addTask(const TimedTask &task)
{
    return bytes({0x51}) + Wire::encodeTaskBody(task);
}

QByteArray setTaskState(quint8 id, TaskState state)
{
    // On, Off and Deleted go out as 1, 2 and 3. The reply D2 is decoded back with -1.
    return bytes({0x52, id, quint8(quint8(state) + 1)});
}

QByteArray setClock(const QDateTime &time)
{
    QByteArray out = bytes({0x54});
    // The clock goes as one 32-bit big-endian value after the code.
    Wire::appendBigEndian32(out, Wire::encodeTime(time));
    return out;
}

QByteArray setChannelName(ChannelKind kind, quint8 n, const ChannelName &name)
{
    // The kind is sent as its wire code, not its ChannelKind ordinal.
    return bytes({0x60, Wire::channelKindCode(kind), n}) + Wire::encodeChannelName(name);
}

QByteArray setPassword(const QString &oldPassword, const QString &newPassword)
{
    // The old and new passwords each take a 6-byte field, so the payload is 13 bytes.
    return bytes({0x73}) + Wire::fixedField(Wire::passwordBytes(oldPassword), 6)
        + Wire::fixedField(Wire::passwordBytes(newPassword), 6);
}

QByteArray setDeviceName(const QString &name)
{
    // The name is fitted into the 16-byte field that reply F4 reads back.
    return bytes({0x74}) + Wire::fixedField(Wire::fieldFromText(name), 16);
}

} // namespace DeviceRequest
