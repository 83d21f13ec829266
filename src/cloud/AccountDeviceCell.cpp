/*
 * Builds one row of the cloud device list by hand: a painted picture in a fixed 45 x 45 frame at
 * the left, with two labels beside it, all at fixed positions in a row ItemHeight pixels high. The
 * cell only stores and shows the picture and the texts; it keeps no link to the device data.
 */
#include "AccountDeviceCell.h"

#include "Platform.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

// The device picture stretched into a rounded rectangle with a white border,
// painted directly: a style sheet per cell made a list of a thousand devices
// take seconds to build.
class RoundedPicture : public QWidget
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
        // Half a pixel in from each edge, so the one-pixel border falls on whole pixels and is not
        // cut off at the widget's edge.
        frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        if (!picture.isNull()) {
            painter.setClipPath(frame);
            painter.drawPixmap(rect(), picture);
            // Clipping is turned off before the border is drawn, so the white stroke shows in
            // full.
            painter.setClipping(false);
        }
        painter.setPen(Qt::white);
        painter.drawPath(frame);
    }
};

AccountDeviceCell::AccountDeviceCell(QWidget *parent)
    : QWidget(parent), m_nameLabel(new QLabel(this)), m_macLabel(new QLabel(this)),
      m_picture(new RoundedPicture(this))
{
    setFixedHeight(ItemHeight);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setGeometry(10, 10, 45, 45);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_macLabel->setObjectName(QStringLiteral("macLabel"));
    m_nameLabel->setGeometry(70, 10, 170, 20);
    m_macLabel->setGeometry(70, 30, 170, 20);
    for (QLabel *label : {m_nameLabel, m_macLabel})
        label->setFont(Platform::uiFont(15, true));
}

QString AccountDeviceCell::name() const
{
    return m_nameLabel->text();
}

void AccountDeviceCell::setName(const QString &name)
{
    m_nameLabel->setText(name);
}

QString AccountDeviceCell::macText() const
{
    return m_macLabel->text();
}

void AccountDeviceCell::setMacText(const QString &mac)
{
    m_macLabel->setText(mac);
}

void AccountDeviceCell::setPicture(const QPixmap &picture)
{
    m_picture->picture = picture;
    // Storing the pixmap alone does not repaint.
    m_picture->update();
}

QPixmap AccountDeviceCell::picture() const
{
    return m_picture->picture;
}
