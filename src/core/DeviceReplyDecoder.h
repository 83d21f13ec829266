#pragma once
// The device's replies: decode() reads one reply payload and raises at most
// one typed signal. Signals nobody connected are simply skipped.

#include "DeviceRecords.h"
#include "SearchReply.h"

#include <QObject>

#include <optional>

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
    bool decode(QByteArrayView payload);

    // What a reply to a read of inputs (94), PWM settings (A4, A5) or
    // registers (C0) carries, for a caller that keeps many devices' state
    // current without a signal for each reply; nothing for another code or
    // when the length rule fails (decode() raises nothing then either).
    static std::optional<BitList> inputStates(QByteArrayView payload);
    static std::optional<PwmSettings> pwmSettings(QByteArrayView payload);
    static std::optional<RegisterValues> registerValues(QByteArrayView payload);

signals:
    void incompatibleReply(quint8 code);
    void outputChanged(quint8 code, quint8 n, bool on);
    void allOutputsChanged(quint8 code, bool on);
    void outputStatesReceived(quint8 code, const BitList &bits);
    void inputStatesReceived(quint8 code, const BitList &bits);
    void pwmDutiesReceived(quint8 code, const QByteArray &duties, quint8 dutyCount);
    void pwmDutyChanged(quint8 code, quint8 n, quint8 duty);
    void pwmSettingsReceived(quint8 code, const PwmSettings &settings);
    void pwmFrequenciesReceived(quint8 code, const PwmFrequencies &frequencies);
    void pwmFrequencyChanged(quint8 code, quint8 n, quint16 hz);
    void infraredSlotAdded(quint8 code, quint8 slot);
    void infraredLearnReported(quint8 code, quint8 slot, quint8 result);
    void infraredSent(quint8 code, quint8 slot, quint8 result);
    void infraredSlotRemoved(quint8 code, quint8 slot, quint8 result);
    void infraredCleared(quint8 code, quint8 result);
    void registerValuesReceived(quint8 code, const RegisterValues &values);
    void registerValueReceived(quint8 code, quint8 n, float value);
    void registerRangeReceived(quint8 code, quint8 start, quint8 end, const RegisterValues &values);
    void taskListReceived(quint8 code, quint8 count, const TimedTasks &tasks);
    void taskAdded(quint8 code, quint8 id, const TimedTask &task);
    void taskStateChanged(quint8 code, quint8 n, TaskState state);
    void clockReceived(quint8 code, const QDateTime &time);
    void clockSet(quint8 code, bool ok, const QDateTime &time);
    void channelNameChanged(quint8 code, ChannelKind kind, quint8 n, const ChannelName &name);
    void channelNamesReceived(quint8 code, const ChannelNames &names);
    void channelNamesOfKindReceived(quint8 code, ChannelKind kind, const ChannelNames &names);
    void ioCountsReceived(quint8 code, quint8 outputs, quint8 inputs, quint8 pwm, quint8 registers, quint8 result);
    void pwmSwitchedToIO(quint8 code);
    void deviceIdReceived(quint8 code, const DeviceIdBytes &id);
    void settingsSaved(quint8 code);
    void deviceInfoReceived(quint8 code, const DeviceInfo &info);
    void passwordChanged(quint8 code, bool ok);
    void deviceNameChanged(quint8 code, const QString &name);
    void portChanged(quint8 code);

private:
    bool decodeOutputs(QByteArrayView b);
    bool decodePwmAndInfrared(QByteArrayView b);
    void emitInfraredReport(quint8 cmd, quint8 slot, quint8 result);
    bool decodeRegisters(QByteArrayView b);
    bool decodeTasks(QByteArrayView b);
    bool decodeNames(QByteArrayView b);
    bool decodeSystem(QByteArrayView b);
    static TimedTasks decodeTaskList(QByteArrayView b);
    static DeviceInfo decodeDeviceInfo(QByteArrayView b);
};
