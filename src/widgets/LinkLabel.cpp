/*
 * A QLabel whose text follows the pointer: on entry setLook makes it sky blue, bold and
 * underlined; on leaving it becomes black and bold without underline.
 */
#include "LinkLabel.h"

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::setLook(const QColor &colour, bool underline)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
    QFont font = this->font();
    font.setBold(true);
    font.setUnderline(underline);
    setFont(font);
}

void LinkLabel::enterEvent(QEnterEvent *)
{
    setLook(QColor::fromRgba(0xFF87CEEB), true);
}

void LinkLabel::leaveEvent(QEvent *)
{
    setLook(Qt::black, false);
}
