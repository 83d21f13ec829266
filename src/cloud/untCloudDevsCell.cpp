#include "untCloudDevsCell.h"

#include "untPlatform.h"

#include <QLabel>

TCloudDevsCell::TCloudDevsCell(QWidget *parent)
    : QWidget(parent), FLbl_Name(new QLabel(this)), FLbl_MAC(new QLabel(this)),
      Rctngl_Dev(new QLabel(this))
{
    setFixedHeight(ItemHeight);
    Rctngl_Dev->setObjectName(QStringLiteral("Rctngl_Dev"));
    Rctngl_Dev->setGeometry(10, 10, 45, 45);
    Rctngl_Dev->setScaledContents(true);
    Rctngl_Dev->setStyleSheet(QStringLiteral("border: 1px solid white; border-radius: 5px;"));
    FLbl_Name->setObjectName(QStringLiteral("FLbl_Name"));
    FLbl_MAC->setObjectName(QStringLiteral("FLbl_MAC"));
    FLbl_Name->setGeometry(70, 10, 170, 20);
    FLbl_MAC->setGeometry(70, 30, 170, 20);
    for (QLabel *label : {FLbl_Name, FLbl_MAC})
        label->setFont(UiFont(15, true));
}

QString TCloudDevsCell::CellName() const
{
    return FLbl_Name->text();
}

void TCloudDevsCell::setCellName(const QString &name)
{
    FLbl_Name->setText(name);
}

QString TCloudDevsCell::CellMAC() const
{
    return FLbl_MAC->text();
}

void TCloudDevsCell::setCellMAC(const QString &mac)
{
    FLbl_MAC->setText(mac);
}

void TCloudDevsCell::setPicture(const QPixmap &picture)
{
    Rctngl_Dev->setPixmap(picture);
}

QPixmap TCloudDevsCell::picture() const
{
    return Rctngl_Dev->pixmap();
}
