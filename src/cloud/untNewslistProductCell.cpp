/*
 * Product rows of the Message page. Their title and line positions are fixed beside the picture,
 * and the title and serial number are read back from the labels themselves.
 */
#include "untNewslistProductCell.h"

#include <QLabel>

TNewsListProductCell::TNewsListProductCell(QWidget *parent)
    : TMsgCell(parent, {92, 3, 500, 30}, 18, {102, 45, 400, 30})
{
}

QString TNewsListProductCell::CellTitle() const
{
    return titleLabel()->text();
}

void TNewsListProductCell::setCellTitle(const QString &title)
{
    titleLabel()->setText(title);
}

QString TNewsListProductCell::CellSN() const
{
    return lineLabel()->text();
}

void TNewsListProductCell::setCellSN(const QString &sn)
{
    lineLabel()->setText(sn);
}
