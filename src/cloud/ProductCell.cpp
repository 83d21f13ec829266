/*
 * A product row whose title and serial number are the MessageCell's title and detail labels.
 */
#include "ProductCell.h"

#include <QLabel>

// The texts start at x 92 and x 102 on the background, to the right of the picture area.
ProductCell::ProductCell(QWidget *parent)
    : MessageCell(parent, {92, 3, 500, 30}, 18, {102, 45, 400, 30})
{
}

QString ProductCell::title() const
{
    return titleLabel()->text();
}

void ProductCell::setTitle(const QString &title)
{
    titleLabel()->setText(title);
}

QString ProductCell::serialNumber() const
{
    return detailLabel()->text();
}

void ProductCell::setSerialNumber(const QString &sn)
{
    detailLabel()->setText(sn);
}
