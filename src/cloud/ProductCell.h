#pragma once
// A product entry of the Message page (see MessageCell).

#include "MessageCell.h"

class ProductCell : public MessageCell
{
    Q_OBJECT

public:
    explicit ProductCell(QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    QString serialNumber() const;
    void setSerialNumber(const QString &sn);
};
