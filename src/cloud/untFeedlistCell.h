#pragma once
// One message bubble of the feedback conversation: a callout rectangle with
// the text, on the left for the other side and on the right for the user.

#include <QRect>
#include <QWidget>

class QLabel;

enum TCELLMODE { MODE_LEFT, MODE_RIGET };

// Where the bubble and its text go in an item of a list `width` wide.
struct TChatGeometry {
    QRect bubble; // in the item
    QRect label;  // in the bubble
    int itemHeight = 0;
};

class TChatItem : public QWidget
{
    Q_OBJECT

public:
    // `AWidth` is the list's width; with `AAutoTran` the text goes through
    // the language table.
    TChatItem(QWidget *AOwner, const QString &AText, TCELLMODE AMode, int AWidth,
              bool AAutoTran = false);

    QString Text() const;
    TCELLMODE Mode() const { return FMode; }
    const TChatGeometry &geometryOfParts() const { return FGeometry; }

    // The layout for a text `textWidth` wide on one line.
    static TChatGeometry Layout(int textWidth, TCELLMODE mode, int AWidth);
    // The font the bubble's text uses.
    static QFont TextFont();

private:
    TCELLMODE FMode;
    QWidget *FCallBack;
    QLabel *FText;
    TChatGeometry FGeometry;
};
