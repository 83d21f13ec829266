/*
 * Turns the start-time text a user types into a date-time and builds a new TimedTask from it.
 * readStartTime checks the format, the calendar and the year range; makeTask fills in an enabled
 * task and picks its repeat from the chosen week days.
 */
#include "TaskInput.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {
// The years the device's unsigned 32-bit seconds since 1970 cover whole.
constexpr int FirstYear = 1970;
// An unsigned 32-bit count of seconds runs out early in 2106, so 2105 is the last whole year it
// covers.
constexpr int LastYear = 2105;
} // namespace

namespace TaskInput {

std::optional<QDateTime> readStartTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2}) +([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?$)"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const auto field = [&m](int n) { return m.captured(n).toInt(); };
    // QDate and QTime reject values such as month 13, day 30 of February and hour 24, so the text
    // passes the pattern but fails the checks below.
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), m.hasCaptured(6) ? field(6) : 0);
    if (!date.isValid() || !time.isValid() || date.year() < FirstYear || date.year() > LastYear)
        return std::nullopt;
    // Stored as UTC, the typed wall clock stays valid even when the local zone skips that hour.
    return QDateTime(date, time, QTimeZone::utc());
}

TimedTask makeTask(const QDateTime &start, const QByteArray &command, const WeekDays &week)
{
    TimedTask task;
    task.enabled = true;
    task.startTime = start;
    task.command = command;
    task.weekDays = week;
    // With no day chosen the task runs once; with Monday alone it repeats daily, on Mondays.
    const bool anyDay = std::find(week.cbegin(), week.cend(), true) != week.cend();
    task.repeat = anyDay ? TaskRepeat::Daily : TaskRepeat::Once;
    return task;
}

} // namespace TaskInput
