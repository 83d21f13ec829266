#pragma once
// A product entry of the Message page (see TMsgCell).

#include "untNewslistCell.h"

class TNewsListProductCell : public TMsgCell
{
    Q_OBJECT

public:
    explicit TNewsListProductCell(QWidget *parent = nullptr);

    QString CellID = QStringLiteral("0");
    QString CellURL;
    QString CellTitle() const;
    void setCellTitle(const QString &title);
    QString CellSN() const;
    void setCellSN(const QString &sn);
};
