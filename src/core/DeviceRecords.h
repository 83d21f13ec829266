#pragma once
// The device's records as the program holds them: channel kinds, channel
// names, timed tasks and PWM settings.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <utility>

// Ordinals index arrays and travel as int tags, so the enumerators stay unscoped.
enum ChannelKind : quint8 {
    ChannelOutput = 0,
    ChannelInput = 1,
    ChannelPwm = 2,
    ChannelRegister = 3,
    ChannelInfrared = 4,
    ChannelNone = 5,
};

enum class DeviceModel : quint8 { Iot1 = 0, WifiIoMini = 1, GprsRtu = 2 };

enum class TaskRepeat : quint8 {
    Once = 0,
    EveryMinute = 1,
    Hourly = 2,
    Daily = 3,
    Monthly = 4,
};

enum class TaskState : quint8 { On = 0, Off = 1, Deleted = 2 };

using BitList = QList<bool>;
// Sunday first.
using WeekDays = std::array<bool, 7>;

inline const QString DefaultDevicePassword = QStringLiteral("velto");

struct ChannelName {
    ChannelName() = default;
    ChannelName(quint8 pictureIndex, quint8 spare, QString text)
        : pictureIndex(pictureIndex), spare(spare), text(std::move(text))
    {
    }

    quint8 pictureIndex = 0;
    quint8 spare = 0;
    QString text;
    // The name field as the device sent it; empty for a record made here.
    // While text still reads as these bytes they go back unchanged, so a
    // picture change does not rewrite a name that text cannot hold exactly
    // (a stray byte shows as U+FFFD and would grow when encoded again).
    QByteArray wireBytes;
    // Equal when they show the same: picture number, spare byte and name.
    bool operator==(const ChannelName &other) const
    {
        return pictureIndex == other.pictureIndex && spare == other.spare && text == other.text;
    }
};
using ChannelNames = QList<ChannelName>;

struct TimedTask {
    quint8 id = 0;
    bool enabled = false;
    TaskRepeat repeat = TaskRepeat::Once;
    QDateTime startTime; // local wall clock
    QByteArray command;  // request payload the device runs; 4 bytes on the wire
    WeekDays weekDays{};
    bool operator==(const TimedTask &) const = default;
};
using TimedTasks = QList<TimedTask>;

struct PwmSetting {
    quint8 duty = 0;
    quint16 frequencyHz = 0;
    bool operator==(const PwmSetting &) const = default;
};
using PwmSettings = QList<PwmSetting>;
using PwmFrequencies = QList<quint16>;
using RegisterValues = QList<float>;

