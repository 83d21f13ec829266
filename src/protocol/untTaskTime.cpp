/*
 * Turns typed task start text into the wall-clock value that the device encoding expects, and
 * builds a new enabled task from a start time, a command and a week-day choice.
 */
#include "untTaskTime.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {
// The years the device's unsigned 32-bit seconds since 1970 cover whole.
constexpr int FirstYear = 1970;
// The last year the counter covers whole; 2^32 seconds from 1970 run out early in 2106.
constexpr int LastYear = 2105;
} // namespace

std::optional<QDateTime> ReadTaskStartTime(const QString &text)
{
    // Takes "yyyy-M-d H:mm" with optional ":ss", with one or more spaces between date and time;
    // "2024-3-5 8:30" is accepted.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2}) +([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?$)"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const auto field = [&m](int n) { return m.captured(n).toInt(); };
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), m.hasCaptured(6) ? field(6) : 0);
    // Out-of-range parts such as month 13 or hour 24 make QDate or QTime invalid and are rejected
    // here, like years outside 1970..2105.
    if (!date.isValid() || !time.isValid() || date.year() < FirstYear || date.year() > LastYear)
        return std::nullopt;
    // Labelled UTC so that date() and time() are the wall clock, as Wire::encodeTime reads them.
    return QDateTime(date, time, QTimeZone::utc());
}

TTaskRcd MakeTask(const QDateTime &start, const QByteArray &command, const TBools7 &week)
{
    TTaskRcd task;
    task.Enable = true;
    task.StartTime = start;
    task.CMD = command;
    task.Week = week;
    // Choosing any week day makes the task repeat daily on those days; choosing none makes it run
    // once. ID stays 0.
    const bool anyDay = std::find(week.cbegin(), week.cend(), true) != week.cend();
    task.LoopStyle = anyDay ? TASK_LOOP_DAY : TASK_LOOP_ONE;
    return task;
}
