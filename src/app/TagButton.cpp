#include "TagButton.h"

#include "AccessibleControl.h"
#include "ShellUi.h"

#include <QMouseEvent>

TagButton::TagButton(QWidget *parent, const QString &name, int tag, const QRect &geometry,
                       const QString &caption)
    : QLabel(parent), m_tag(tag)
{
    setObjectName(name);
    setProperty("tag", tag);
    setGeometry(geometry);
    setScaledContents(true);
    setCursor(Qt::PointingHandCursor);
    if (!caption.isEmpty()) {
        m_caption = new QLabel(this);
        m_caption->setObjectName(name + QStringLiteral("Caption"));
        m_caption->setAlignment(Qt::AlignCenter);
        m_caption->setFont(ShellUi::font(11, true));
        m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_caption->setGeometry(rect());
        ShellUi::setSourceText(m_caption, caption);
    }
    // Space and Enter press it as a click does; screen readers see a button
    // named by its caption (or by the name its builder gives it).
    AccessibleControl::of(this)->setActivation([this] { emit clicked(this); });
}

void TagButton::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(this);
}

void TagButton::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (m_caption)
        m_caption->setGeometry(rect());
}
