#pragma once
// One message bubble of the feedback conversation: a callout rectangle with
// the text, on the left for the other side and on the right for the user.

#include <QRect>
#include <QWidget>

class QLabel;

enum class BubbleSide { Left, Right };

// Where the bubble and its text go in an item of a list `width` wide.
struct BubbleGeometry {
    QRect bubble; // in the item
    QRect label;  // in the bubble
    int itemHeight = 0;
};

class FeedbackBubble : public QWidget
{
    Q_OBJECT

public:
    // `width` is the list's width; with `autoTranslate` the text goes through
    // the language table.
    FeedbackBubble(QWidget *parent, const QString &text, BubbleSide side, int width,
              bool autoTranslate = false);

    QString text() const;
    BubbleSide side() const { return m_side; }
    const BubbleGeometry &bubbleGeometry() const { return m_geometry; }

    // The layout for a text `textWidth` wide on one line.
    static BubbleGeometry layoutFor(int textWidth, BubbleSide mode, int width);
    // The font the bubble's text uses.
    static QFont textFont();

private:
    BubbleSide m_side;
    QWidget *m_callout;
    QLabel *m_textLabel;
    BubbleGeometry m_geometry;
};
