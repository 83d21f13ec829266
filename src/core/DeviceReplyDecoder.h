#pragma once
// The device's replies: decode() reads one reply payload and raises at most
// one typed signal. Signals nobody connected are simply skipped.

#include "DeviceRecords.h"
#include "SearchReply.h"

#include <QObject>

// Device information carried by reply F0 (7 payload bytes):
// b1 feature bits 0..6, b2 device type, b3.b4 hardware version, b5.b6 firmware version.
struct DeviceInfo {
    bool hasWeb = false;
    bool hasIOCount = false;
    bool hasWifi = false;
    bool hasLan = false;
    bool hasGprs = false;
    bool hasSmartLink = false;
    bool hasTasks = false;
    DeviceModel model = DeviceModel::Iot1;
    QString hardwareVersion;
    QString firmwareVersion;
    bool operator==(const DeviceInfo &) const = default;
};

class DeviceReplyDecoder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Decodes one payload. True when the reply code is known, even when its
    // length rule fails (then nothing is raised); false for an unknown code,
    // a code with bit 7 clear, an empty payload or a list reply with no element.
    bool decode(QByteArrayView Buf);

signals:
    void incompatibleReply(quint8 CMD);
    void outputChanged(quint8 CMD, quint8 N, bool isON);
    void allOutputsChanged(quint8 CMD, bool isON);
    void outputStatesReceived(quint8 CMD, const BitList &Bools);
    void inputStatesReceived(quint8 CMD, const BitList &Bools);
    void pwmDutiesReceived(quint8 CMD, const QByteArray &PADutys, quint8 DutyCount);
    void pwmDutyChanged(quint8 CMD, quint8 N, quint8 ADuty);
    void pwmSettingsReceived(quint8 CMD, const PwmSettings &APWMs);
    void pwmFrequenciesReceived(quint8 CMD, const PwmFrequencies &AHZs);
    void pwmFrequencyChanged(quint8 CMD, quint8 N, quint16 AHZ);
    void infraredSlotAdded(quint8 CMD, quint8 aN);
    void infraredLearnReported(quint8 CMD, quint8 aN, quint8 aM);
    void infraredSent(quint8 CMD, quint8 aN, quint8 aM);
    void infraredSlotRemoved(quint8 CMD, quint8 aN, quint8 aM);
    void infraredCleared(quint8 CMD, quint8 aM);
    void registerValuesReceived(quint8 CMD, const RegisterValues &AREGs);
    void registerValueReceived(quint8 CMD, quint8 N, float AREG);
    void registerRangeReceived(quint8 CMD, quint8 S, quint8 N, const RegisterValues &AREGs);
    void taskListReceived(quint8 CMD, quint8 Count, const TimedTasks &Tasks);
    void taskAdded(quint8 CMD, quint8 ID, const TimedTask &ATask);
    void taskStateChanged(quint8 CMD, quint8 N, TaskState State);
    void clockReceived(quint8 CMD, const QDateTime &Time);
    void clockSet(quint8 CMD, bool isOk, const QDateTime &Time);
    void channelNameChanged(quint8 CMD, ChannelKind AIOType, quint8 N, const ChannelName &AName);
    void channelNamesReceived(quint8 CMD, const ChannelNames &ANames);
    void channelNamesOfKindReceived(quint8 CMD, ChannelKind AIOType, const ChannelNames &ANames);
    void ioCountsReceived(quint8 CMD, quint8 x, quint8 y, quint8 z, quint8 k, quint8 M);
    void pwmSwitchedToIO(quint8 CMD);
    void deviceIdReceived(quint8 CMD, const DeviceIdBytes &ID);
    void settingsSaved(quint8 CMD);
    void deviceInfoReceived(quint8 CMD, const DeviceInfo &Info);
    void passwordChanged(quint8 CMD, bool isOk);
    void deviceNameChanged(quint8 CMD, const QString &Name);
    void portChanged(quint8 CMD);

private:
    bool decodeOutputs(QByteArrayView b);
    bool decodePwmAndInfrared(QByteArrayView b);
    void emitInfraredReport(quint8 cmd, quint8 aN, quint8 aM);
    bool decodeRegisters(QByteArrayView b);
    bool decodeTasks(QByteArrayView b);
    bool decodeNames(QByteArrayView b);
    bool decodeSystem(QByteArrayView b);
    static TimedTasks decodeTaskList(QByteArrayView b);
    static DeviceInfo decodeDeviceInfo(QByteArrayView b);
};
