#pragma once
// A new timed task as the user gives it: its start-time text and the task
// record it becomes. The window's task form and the command line share it.

#include "DeviceRecords.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace TaskInput {

// The start-time text of tasks (24-hour clock).
inline const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// "yyyy-M-d H:mm" with optional ":ss", years 1970 to 2105 (what the device's
// 32-bit time holds). The result is the wall clock as a UTC date-time, so
// that an hour the local zone skips can be entered.
std::optional<QDateTime> readStartTime(const QString &text);

// An enabled task running `command` from `start`; with any day of `week`
// (Sunday first) chosen it repeats daily on those days, otherwise it runs once.
TimedTask makeTask(const QDateTime &start, const QByteArray &command, const WeekDays &week);

} // namespace TaskInput
