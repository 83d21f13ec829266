#pragma once
// Pieces shared by the task list, its cells and the task-add form: the
// translated texts, the day captions, the command names and the fonts.

#include "untPublic.h"

#include <QFont>
#include <QString>

class QWidget;

// The start-time text of the form and of the cells (24-hour clock).
inline const QString TaskTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// `english` in the current language (the installed translator answers
// from the Chinese table; without one the English text itself).
QString TaskTr(const char *english);

// The day captions " SU" .. " SA", index 0 Sunday.
const char *DayCaption(int day);

// The name of a task command by its first byte ("Turn OFF", "Turn ON",
// "Turn Reverse" for 1, 2, 3); nullptr for an empty command or another byte.
const char *CommandCaption(const QByteArray &cmd);

// The program's text font at a pixel size.
QFont TaskFont(int pixelSize, bool bold = false);

// Makes `child` fill `owner` and follow its size.
void FillOwner(QWidget *owner, QWidget *child);
