/*
 * Builds one chat bubble: a label holding the message inside a painted callout shape, sized from
 * the text's one-line width. The constructor sets the text, measures it with textFont, asks
 * layoutFor for the geometry and applies that geometry to the callout, the label and the widget's
 * fixed height. layoutFor depends only on text width, side and list width, so a caller can predict
 * an item's size without building a widget.
 */
#include "FeedbackBubble.h"

#include "Language.h"
#include "Platform.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr int MaxLabelWidth = 250;
constexpr int WideBubble = 300;
constexpr int BubbleTop = 18;
constexpr int LabelTop = 10;
constexpr int CalloutLength = 11;
constexpr int CalloutOffset = 10;
constexpr int CalloutWidth = 13;
const QColor LeftColour = QColor::fromRgba(0xFF87CEFA);

// The bubble: a rounded body with a pointed callout on one side.
class BubbleCallout : public QWidget
{
public:
    BubbleCallout(QWidget *parent, BubbleSide mode) : QWidget(parent), m_mode(mode) {}

protected:
    // The body is the widget rectangle minus CalloutLength on the callout's side. The triangle
    // runs from the body edge at y 10 and y 23 to a tip on the widget's outer edge at y 16.5.
    // Uniting the two paths fills them as one shape without a seam.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool left = m_mode == BubbleSide::Left;
        const QRectF body = QRectF(rect()).adjusted(left ? CalloutLength : 0, 0,
                                                    left ? 0 : -CalloutLength, 0);
        QPainterPath path;
        path.addRoundedRect(body, 6, 6);
        const qreal edge = left ? body.left() : body.right();
        const qreal tip = left ? 0 : width();
        QPainterPath callout;
        callout.moveTo(edge, CalloutOffset);
        callout.lineTo(tip, CalloutOffset + CalloutWidth / 2.0);
        callout.lineTo(edge, CalloutOffset + CalloutWidth);
        callout.closeSubpath();
        painter.fillPath(path.united(callout), left ? LeftColour : QColor(Qt::white));
    }

private:
    BubbleSide m_mode;
};
} // namespace

QFont FeedbackBubble::textFont()
{
    return Platform::uiFont(15);
}

// Text wider than MaxLabelWidth wraps: the label is capped at 250, the bubble is fixed at 300, and
// each 250-pixel row after the first adds 20 to the height. Example: textWidth 600 gives b 610, 3
// lines, label height 64, bubble height 84 and item height 102. textWidth 100 gives a bubble 160
// wide and 44 high, placed at x 207 on the right of a list 400 wide.
BubbleGeometry FeedbackBubble::layoutFor(int textWidth, BubbleSide mode, int width)
{
    const int b = textWidth + 10;
    const int labelWidth = b > MaxLabelWidth ? MaxLabelWidth : b;
    const int bubbleWidth = b > MaxLabelWidth ? WideBubble : b + 50;
    const int lines = (b + MaxLabelWidth - 1) / MaxLabelWidth;
    const int labelHeight = (lines - 1) * 20 + 24;
    BubbleGeometry g;
    const int bubbleX = mode == BubbleSide::Left ? 18 : width - bubbleWidth - 33;
    g.bubble = {bubbleX, BubbleTop, bubbleWidth, labelHeight + 20};
    // Left labels sit 11 further in, past the callout drawn on that side; the label is a child of
    // the callout, so these coordinates are in the bubble.
    g.label = {mode == BubbleSide::Left ? 29 : 18, LabelTop, labelWidth, labelHeight};
    g.itemHeight = g.bubble.height() + 18;
    return g;
}

FeedbackBubble::FeedbackBubble(QWidget *parent, const QString &text, BubbleSide side, int width,
                     bool autoTranslate)
    : QWidget(parent), m_side(side), m_callout(new BubbleCallout(this, side)),
      m_textLabel(new QLabel(m_callout))
{
    m_callout->setObjectName(QStringLiteral("callout"));
    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    m_textLabel->setFont(textFont());
    m_textLabel->setWordWrap(true);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_textLabel->setTextFormat(Qt::PlainText);
    m_textLabel->setText(autoTranslate ? Language::translate(text) : text);
    // The width is measured after translation, so the translated text decides the layout. ceil
    // keeps a fractional width from cutting the text short.
    const int textWidth = int(std::ceil(QFontMetricsF(textFont()).horizontalAdvance(m_textLabel->text())));
    m_geometry = layoutFor(textWidth, side, width);
    m_callout->setGeometry(m_geometry.bubble);
    m_textLabel->setGeometry(m_geometry.label);
    setFixedHeight(m_geometry.itemHeight);
}

QString FeedbackBubble::text() const
{
    return m_textLabel->text();
}
