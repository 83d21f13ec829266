/*
 * Builds one row widget of the cloud device list: a picture frame drawn by a small painted widget
 * and two labels for name and MAC, all at fixed positions in a row ItemHeight tall. The setters
 * only pass values on to these children, and setPicture also repaints the frame.
 */
#include "untCloudDevsCell.h"

#include "untPlatform.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

// The device picture stretched into a rounded rectangle with a white border,
// painted directly: a style sheet per cell made a list of a thousand devices
// take seconds to build.
class TRoundedPicture : public QWidget
{
public:
    using QWidget::QWidget;
    QPixmap picture;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath frame;
        // The half-pixel inset keeps the one-pixel border on pixel centres inside the widget, so
        // antialiasing does not cut it off.
        frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        if (!picture.isNull()) {
            // Clipping to the rounded frame crops the stretched picture's corners; clipping is
            // turned off again so the border is drawn whole. A null picture leaves only the
            // border.
            painter.setClipPath(frame);
            painter.drawPixmap(rect(), picture);
            painter.setClipping(false);
        }
        painter.setPen(Qt::white);
        painter.drawPath(frame);
    }
};

TCloudDevsCell::TCloudDevsCell(QWidget *parent)
    : QWidget(parent), FLbl_Name(new QLabel(this)), FLbl_MAC(new QLabel(this)),
      Rctngl_Dev(new TRoundedPicture(this))
{
    // Matches the size hint the list gives each row.
    setFixedHeight(ItemHeight);
    Rctngl_Dev->setObjectName(QStringLiteral("Rctngl_Dev"));
    Rctngl_Dev->setGeometry(10, 10, 45, 45);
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
    Rctngl_Dev->picture = picture;
    Rctngl_Dev->update();
}

QPixmap TCloudDevsCell::picture() const
{
    return Rctngl_Dev->picture;
}
