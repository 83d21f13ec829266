#pragma once
// Request payloads for the device, command code first. Every builder is pure;
// Framing::packRequest frames a payload for the wire.

#include "DeviceRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace DeviceRequest {

QByteArray outputOff(quint8 n);
QByteArray outputOn(quint8 n);
QByteArray outputToggle(quint8 n);
QByteArray allOutputsOff();
QByteArray allOutputsOn();
QByteArray readOutputs();
QByteArray readInputs();
QByteArray setPwmDuty(quint8 n, quint8 duty);
QByteArray readPwm();
QByteArray addInfraredSlot();
QByteArray learnInfrared(quint8 slot, quint8 times);
QByteArray sendInfrared(quint8 slot);
QByteArray removeInfraredSlot(quint8 slot);
QByteArray setPwmFrequency(quint8 n, quint16 hz);
QByteArray readRegisters();
QByteArray readTasks(quint8 output);
QByteArray addTask(const TimedTask &task);
QByteArray setTaskState(quint8 id, TaskState state);
// The device clock.
QByteArray setClock(const QDateTime &time);
QByteArray setChannelName(ChannelKind kind, quint8 n, const ChannelName &name);
QByteArray readChannelNames();
QByteArray setIOCounts(quint8 outputs, quint8 inputs, quint8 pwm, quint8 registers);
QByteArray setPassword(const QString &oldPassword, const QString &newPassword);
QByteArray setDeviceName(const QString &name);
QByteArray saveSettings();
QByteArray readIOCounts();
// The device information (reply F0) and the device's name (reply F5).
QByteArray readDeviceInfo();
QByteArray readDeviceName();

// Command code of the last request the selected session sent (UI thread only).
inline quint8 lastSentCode = 0;

} // namespace DeviceRequest
