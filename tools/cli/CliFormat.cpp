/*
 * Turns search replies, stored devices and timed tasks into the command line's two output forms: a
 * JSON object for machine use and a one-line text for people. Each record type has a pair of
 * functions, and both members of a pair draw on the same helpers in the anonymous namespace. Those
 * helpers derive version text, weekday names and the switched output from raw record bytes, so the
 * JSON and text forms of a record always agree.
 */
#include "CliFormat.h"

#include "DeviceRecords.h"
#include "MacAddress.h"
#include "SearchReply.h"
#include "StoredDevice.h"
#include "TaskInput.h"
#include "Wire.h"

#include <QJsonArray>
#include <QStringList>

namespace {

// Indexed by the position in WeekDays, so position 0 is Sunday and position 6 is Saturday.
constexpr const char *DayNames[7] = {"su", "mo", "tu", "we", "th", "fr", "sa"};

QString versionText(const VersionBytes &version)
{
    // Major and minor byte joined with a dot, so version bytes {2, 5} give "2.5".
    return QStringLiteral("%1.%2").arg(version[0]).arg(version[1]);
}

// Names of the set days in week order; a week with positions 1 and 3 set gives ["mo", "we"], and
// an empty week gives an empty list.
QStringList dayList(const WeekDays &week)
{
    QStringList days;
    for (std::size_t d = 0; d < week.size(); ++d) {
        if (week.at(d))
            days << QLatin1String(DayNames[d]);
    }
    return days;
}

bool repeats(const TimedTask &task)
{
    return task.repeat != TaskRepeat::Once;
}

// The output command a task runs: its first byte and channel.
QString actionName(const QByteArray &cmd)
{
    // An empty command is read as byte 0, which has no case and so reports "other".
    switch (cmd.isEmpty() ? 0 : quint8(cmd.at(0))) {
    case 0x01: return QStringLiteral("off");
    case 0x02: return QStringLiteral("on");
    case 0x03: return QStringLiteral("toggle");
    default: return QStringLiteral("other");
    }
}

int actionChannel(const QByteArray &cmd)
{
    // The second command byte is the output number; a command shorter than two bytes reports
    // channel 0.
    return cmd.size() >= 2 ? quint8(cmd.at(1)) : 0;
}

} // namespace

QJsonObject searchReplyJson(const SearchReply &reply)
{
    return {{QStringLiteral("mac"), MacAddress::toText(reply.mac)},
            {QStringLiteral("ip"), ipv4Text(reply.ipv4)},
            {QStringLiteral("name"), Wire::textFromField(Wire::bytesOf(reply.name))},
            {QStringLiteral("type"), reply.deviceType},
            {QStringLiteral("firmware"), versionText(reply.firmwareVersion)},
            {QStringLiteral("hardware"), versionText(reply.hardwareVersion)}};
}

QString searchReplyText(const SearchReply &reply)
{
    return QStringLiteral("%1  %2  %3  type %4, firmware %5")
        .arg(MacAddress::toText(reply.mac), ipv4Text(reply.ipv4).leftJustified(15),
             Wire::textFromField(Wire::bytesOf(reply.name)))
        .arg(reply.deviceType)
        .arg(versionText(reply.firmwareVersion));
}

QJsonObject storedDeviceJson(const StoredDevice &dev)
{
    return {{QStringLiteral("name"), dev.name},   {QStringLiteral("mac"), dev.macText},
            {QStringLiteral("relay"), dev.host},    {QStringLiteral("port"), dev.port},
            {QStringLiteral("type"), dev.deviceType}};
}

QString storedDeviceText(const StoredDevice &dev)
{
    const bool relayed = !dev.host.isEmpty() && dev.host != QLatin1String("0.0.0.0");
    const QString road = relayed ? QStringLiteral("relay %1:%2").arg(dev.host).arg(dev.port) : QStringLiteral("LAN");
    return QStringLiteral("%1  %2  %3").arg(dev.macText, dev.name, road);
}

QJsonObject taskJson(const TimedTask &task)
{
    // "days" is always written, even for a one-time task, where it lists whatever days the record
    // holds.
    return {{QStringLiteral("id"), task.id},
            {QStringLiteral("enabled"), task.enabled},
            {QStringLiteral("start"), task.startTime.toString(TaskInput::TimeFormat)},
            {QStringLiteral("repeat"), repeats(task) ? QStringLiteral("days") : QStringLiteral("once")},
            {QStringLiteral("days"), QJsonArray::fromStringList(dayList(task.weekDays))},
            {QStringLiteral("action"), actionName(task.command)},
            {QStringLiteral("channel"), actionChannel(task.command)}};
}

QString taskText(const TimedTask &task)
{
    // A repeating task on Monday and Wednesday reads "every mo,we"; a task with no day set reads
    // just "every ".
    const QString when = repeats(task) ? QStringLiteral("every %1").arg(dayList(task.weekDays).join(QLatin1Char(',')))
                                       : QStringLiteral("once");
    // Each arg call fills the lowest remaining placeholder: the id fills %1, the four strings fill
    // %2 to %5, and the channel fills %6.
    return QStringLiteral("task %1  %2  %3  %4  %5 output %6")
        .arg(task.id)
        .arg(task.enabled ? QStringLiteral("enabled ") : QStringLiteral("disabled"),
             task.startTime.toString(TaskInput::TimeFormat), when, actionName(task.command))
        .arg(actionChannel(task.command));
}
