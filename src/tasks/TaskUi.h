#pragma once
// Pieces shared by the task list, its cells and the task-add form: the
// translated texts, the day captions and the command names.

#include "TaskInput.h"

#include <QString>
#include <array>

class QWidget;
class ImageSwitch;

namespace TaskUi {

// The week-day switches of the form and of the cells: their size and the
// distance from one to the next.
inline constexpr int DayStep = 28;
inline constexpr int DayWidth = 26;
inline constexpr int DayHeight = 18;
inline constexpr int DayCaptionPixels = 11;

// `english` in the current language (the installed translator answers
// from the Chinese table; without one the English text itself).
QString translate(const char *english);

// Captions the seven day switches (Sunday first) " SU" .. " SA" in the
// current language.
void setDayCaptions(const std::array<ImageSwitch *, 7> &days);

// The name of a task command by its first byte ("Turn OFF", "Turn ON",
// "Turn Reverse" for 1, 2, 3); nullptr for an empty command or another byte.
const char *commandCaption(const QByteArray &cmd);

// Makes `child` fill `owner` and follow its size.
void fillOwner(QWidget *owner, QWidget *child);

} // namespace TaskUi
