#include "CliFormat.h"

#include "untTaskTime.h"

#include <QJsonArray>
#include <QStringList>

namespace {

constexpr const char *DayNames[7] = {"su", "mo", "tu", "we", "th", "fr", "sa"};

QString versionText(const TBUF2 &version)
{
    return QStringLiteral("%1.%2").arg(version[0]).arg(version[1]);
}

QStringList dayList(const TBools7 &week)
{
    QStringList days;
    for (std::size_t d = 0; d < week.size(); ++d) {
        if (week.at(d))
            days << QLatin1String(DayNames[d]);
    }
    return days;
}

bool repeats(const TTaskRcd &task)
{
    return task.LoopStyle != TASK_LOOP_ONE;
}

// The output command a task runs: its first byte and channel.
QString actionName(const QByteArray &cmd)
{
    switch (cmd.isEmpty() ? 0 : Byte(cmd.at(0))) {
    case 0x01: return QStringLiteral("off");
    case 0x02: return QStringLiteral("on");
    case 0x03: return QStringLiteral("toggle");
    default: return QStringLiteral("other");
    }
}

int actionChannel(const QByteArray &cmd)
{
    return cmd.size() >= 2 ? Byte(cmd.at(1)) : 0;
}

} // namespace

QJsonObject SearchReplyJson(const TUDPRcvRcd &reply)
{
    return {{QStringLiteral("mac"), MACBufToStr(reply.DevMAC)},
            {QStringLiteral("ip"), IPBufToStr(reply.DevIP)},
            {QStringLiteral("name"), UTF8BufToStr(bytesOf(reply.DevName))},
            {QStringLiteral("type"), reply.DevType},
            {QStringLiteral("firmware"), versionText(reply.SoftVer)},
            {QStringLiteral("hardware"), versionText(reply.HardVer)}};
}

QString SearchReplyText(const TUDPRcvRcd &reply)
{
    return QStringLiteral("%1  %2  %3  type %4, firmware %5")
        .arg(MACBufToStr(reply.DevMAC), IPBufToStr(reply.DevIP).leftJustified(15),
             UTF8BufToStr(bytesOf(reply.DevName)))
        .arg(reply.DevType)
        .arg(versionText(reply.SoftVer));
}

QJsonObject StoredDeviceJson(const TIniDev &dev)
{
    return {{QStringLiteral("name"), dev.Name},   {QStringLiteral("mac"), dev.MAC},
            {QStringLiteral("relay"), dev.IP},    {QStringLiteral("port"), dev.Port},
            {QStringLiteral("type"), dev.DevType}};
}

QString StoredDeviceText(const TIniDev &dev)
{
    const bool relayed = !dev.IP.isEmpty() && dev.IP != QLatin1String("0.0.0.0");
    const QString road = relayed ? QStringLiteral("relay %1:%2").arg(dev.IP).arg(dev.Port) : QStringLiteral("LAN");
    return QStringLiteral("%1  %2  %3").arg(dev.MAC, dev.Name, road);
}

QJsonObject TaskJson(const TTaskRcd &task)
{
    return {{QStringLiteral("id"), task.ID},
            {QStringLiteral("enabled"), task.Enable},
            {QStringLiteral("start"), task.StartTime.toString(TaskTimeFormat)},
            {QStringLiteral("repeat"), repeats(task) ? QStringLiteral("days") : QStringLiteral("once")},
            {QStringLiteral("days"), QJsonArray::fromStringList(dayList(task.Week))},
            {QStringLiteral("action"), actionName(task.CMD)},
            {QStringLiteral("channel"), actionChannel(task.CMD)}};
}

QString TaskText(const TTaskRcd &task)
{
    const QString when = repeats(task) ? QStringLiteral("every %1").arg(dayList(task.Week).join(QLatin1Char(',')))
                                       : QStringLiteral("once");
    return QStringLiteral("task %1  %2  %3  %4  %5 output %6")
        .arg(task.ID)
        .arg(task.Enable ? QStringLiteral("enabled ") : QStringLiteral("disabled"),
             task.StartTime.toString(TaskTimeFormat), when, actionName(task.CMD))
        .arg(actionChannel(task.CMD));
}
