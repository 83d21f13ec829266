/*
 * A bold label styled as a link. Hovering turns it sky blue and underlined, and leaving sets it
 * back to black without the underline.
 */
#include "untUnderLineLbl.h"

TUnderLineLbl::TUnderLineLbl(QWidget *AOwner) : QLabel(AOwner)
{
    setCursor(Qt::PointingHandCursor);
}

void TUnderLineLbl::setLook(const QColor &colour, bool underline)
{
    // WindowText is the palette role a QLabel uses for its text.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
    QFont font = this->font();
    font.setBold(true);
    font.setUnderline(underline);
    setFont(font);
}

void TUnderLineLbl::enterEvent(QEnterEvent *)
{
    setLook(QColor::fromRgba(0xFF87CEEB), true);
}

void TUnderLineLbl::leaveEvent(QEvent *)
{
    setLook(Qt::black, false);
}
