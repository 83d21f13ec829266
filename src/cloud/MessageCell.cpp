/*
 * Builds the shared row of the Message page. Title, detail and the Read button are children of the
 * background label, so their rectangles are relative to it. The picture is a sibling of the
 * background and is raised above it whenever the picture or the background's geometry changes.
 * Clicking Read emits readClicked with the cell itself.
 */
#include "MessageCell.h"

#include "AccessibleControl.h"
#include "ImageButton.h"
#include "Platform.h"
#include "Skin.h"

#include <QEvent>
#include <QLabel>

namespace {
constexpr int BackLeft = 30;
} // namespace

MessageCell::MessageCell(QWidget *parent, QRect titleRect, int titleSize, QRect lineRect)
    : QWidget(parent), m_background(new QLabel(this)), m_title(new QLabel(m_background)),
      m_detail(new QLabel(m_background)), m_picture(new QLabel(this)),
      m_readButton(new ImageButton(m_background, Skin::pixmap(QStringLiteral("Button_N")),
                             Skin::pixmap(QStringLiteral("Button_N")),
                             Skin::pixmap(QStringLiteral("Button_HL")), 520, 18, 100, 45))
{
    setFixedHeight(ItemHeight);
    m_background->setObjectName(QStringLiteral("cellBackground"));
    m_background->setScaledContents(true);
    m_background->setPixmap(Skin::pixmap(QStringLiteral("MsgCell_BG")));
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setGeometry(titleRect);
    m_title->setFont(Platform::uiFont(titleSize, true));
    m_detail->setObjectName(QStringLiteral("detailLabel"));
    m_detail->setGeometry(lineRect);
    m_detail->setFont(Platform::uiFont(13));
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setGeometry(35, 3, 70, 70);
    m_picture->setScaledContents(true);
    m_readButton->setObjectName(QStringLiteral("readButton"));
    m_readButton->captionLabel()->setFont(Platform::uiFont(15));
    m_readButton->captionLabel()->setText(tr("Read"));
    connect(m_readButton, &ImageButton::clicked, this, [this] { emit readClicked(this); });
    // Every cell has its "Read": a screen reader says which message it reads.
    AccessibleControl::of(m_readButton)->setNameFunction([this] {
        // The name joins caption and title, for example "Read: " followed by the title. Both are
        // read at each call, so the name follows later changes of either.
        return QStringLiteral("%1: %2").arg(m_readButton->captionLabel()->text(), m_title->text());
    });
}

void MessageCell::setPicture(const QPixmap &picture)
{
    m_picture->setPixmap(picture);
    m_picture->raise();
}

void MessageCell::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The caption is set with tr only here and in the constructor, so each language change must
    // set it again.
    if (event->type() == QEvent::LanguageChange)
        m_readButton->captionLabel()->setText(tr("Read"));
}

void MessageCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The background is inset 30 on both sides. max(0, …) keeps the width from going negative when
    // the cell is narrower than 60.
    m_background->setGeometry(BackLeft, 0, std::max(0, width() - 2 * BackLeft), height());
    m_picture->raise();
}
