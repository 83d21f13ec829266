/*
 * Builds one feedback bubble: a painted callout shape holding a word-wrapped label. The
 * constructor measures the text on one line with the label's font, and Layout turns that width
 * into the bubble and label rectangles and the row height. The callout points left for MODE_LEFT
 * and right otherwise.
 */
#include "untFeedlistCell.h"

#include "untLang.h"
#include "untPlatform.h"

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
class TCallout : public QWidget
{
public:
    TCallout(QWidget *parent, TCELLMODE mode) : QWidget(parent), FMode(mode) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool left = FMode == MODE_LEFT;
        // The body gives up CalloutLength on the callout side; the triangle spans the body edge
        // from y 10 to 23, with its tip on the widget edge halfway, at 16.5.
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
        // Uniting the paths fills body and callout in one pass, with no seam between them.
        painter.fillPath(path.united(callout), left ? LeftColour : QColor(Qt::white));
    }

private:
    TCELLMODE FMode;
};
} // namespace

QFont TChatItem::TextFont()
{
    return UiFont(15);
}

TChatGeometry TChatItem::Layout(int textWidth, TCELLMODE mode, int AWidth)
{
    // Lines are estimated from the one-line width in steps of 250. Example: textWidth 100 gives b
    // 110, one line, label 110 x 24, bubble 160 x 44, row 62; textWidth 600 gives b 610, 3 lines,
    // label 250 x 64, bubble 300 x 84, row 102.
    const int b = textWidth + 10;
    const int labelWidth = b > MaxLabelWidth ? MaxLabelWidth : b;
    const int bubbleWidth = b > MaxLabelWidth ? WideBubble : b + 50;
    const int lines = (b + MaxLabelWidth - 1) / MaxLabelWidth;
    const int labelHeight = (lines - 1) * 20 + 24;
    TChatGeometry g;
    // A right bubble ends 33 pixels before the list edge: in a list 400 wide, a bubble 160 wide
    // starts at 207.
    const int bubbleX = mode == MODE_LEFT ? 18 : AWidth - bubbleWidth - 33;
    g.bubble = {bubbleX, BubbleTop, bubbleWidth, labelHeight + 20};
    // The left label starts 11 pixels further in, past the callout drawn inside the bubble's left
    // side.
    g.label = {mode == MODE_LEFT ? 29 : 18, LabelTop, labelWidth, labelHeight};
    g.itemHeight = g.bubble.height() + 18;
    return g;
}

TChatItem::TChatItem(QWidget *AOwner, const QString &AText, TCELLMODE AMode, int AWidth,
                     bool AAutoTran)
    : QWidget(AOwner), FMode(AMode), FCallBack(new TCallout(this, AMode)),
      FText(new QLabel(FCallBack))
{
    FCallBack->setObjectName(QStringLiteral("FCallBack"));
    FText->setObjectName(QStringLiteral("FText"));
    FText->setFont(TextFont());
    FText->setWordWrap(true);
    FText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text keeps a message from being read as markup.
    FText->setTextFormat(Qt::PlainText);
    FText->setText(AAutoTran ? LangAuto(AText) : AText);
    // Measured with the same font as the label and rounded up, so the label is never narrower than
    // the text.
    const int textWidth = int(std::ceil(QFontMetricsF(TextFont()).horizontalAdvance(FText->text())));
    FGeometry = Layout(textWidth, AMode, AWidth);
    FCallBack->setGeometry(FGeometry.bubble);
    FText->setGeometry(FGeometry.label);
    setFixedHeight(FGeometry.itemHeight);
}

QString TChatItem::Text() const
{
    return FText->text();
}
