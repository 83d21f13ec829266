/*
 * A news row: a wide title and a date line, both moved right by 90 pixels when the entry has a
 * picture address.
 */
#include "NewsCell.h"

#include "CloudRecords.h"

#include <QLabel>

namespace {
// How far the texts move right to make room for a picture.
constexpr int PictureShift = 90;
} // namespace

NewsCell::NewsCell(QWidget *parent)
    : MessageCell(parent, {5, 3, 500, 50}, 18, {12, 45, 400, 30})
{
}

QString NewsCell::title() const
{
    return titleLabel()->text();
}

void NewsCell::setTitle(const QString &title)
{
    titleLabel()->setText(title);
}

void NewsCell::setTime(const QString &unixSeconds)
{
    detailLabel()->setText(unixSecondsText(unixSeconds));
}

void NewsCell::setPictureUrl(const QString &url)
{
    if (url.isEmpty())
        return;
    // The shift adds to each label's current position, which starts at the constructor's
    // rectangles.
    for (QLabel *label : {titleLabel(), detailLabel()})
        label->move(label->x() + PictureShift, label->y());
}
