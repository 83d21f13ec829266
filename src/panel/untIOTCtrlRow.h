#pragma once
// What every channel row of the control panel shares: the background, the
// channel picture chosen by CtrlType, the name label with its translated
// "No name", and the tagged parts whose clicks the row reports.

#include "untPublic.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class TUnderLineLbl;

// White text on the panel's blue (a palette, cheaper than a style sheet).
void SetWhiteText(QLabel *label);

// A skin picture drawn stretched over its box. The pixmap is shared with the
// skin cache, never copied. Tag says which element this is (see the panel's
// click vocabulary); PictureName names the picture shown now.
class TCtrlImage : public QWidget {
    Q_OBJECT
public:
    TCtrlImage(QWidget *AOwner, const QRect &box, int ATag, const QString &skinName);

    int Tag() const { return FTag; }
    QString PictureName() const { return FPictureName; }
    // Shows the skin picture of that name (an unknown name shows nothing).
    void setPicture(const QString &skinName);
    void setPicture(const QString &name, const QPixmap &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap scaledPicture() const;

    int FTag;
    QString FPictureName;
    QPixmap FPicture;
};

class TIOTCtrlRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int RowHeight = 104;

    // The name label's text: the channel name, or "No name" when it is empty.
    QString CtrlName() const;
    // Refreshes the name label from IOName; the value itself is not used.
    void setCtrlName(const QString &value);
    const TIOName &IOName() const { return FIOName; }
    // Stores the record and refreshes the name label and the picture.
    void setIOName(const TIOName &value);

protected:
    TIOTCtrlRow(QWidget *AOwner, int nameTop);

    // A picture part; `clickable` reports its clicks (hand cursor unless it
    // is the background-like tag 0) and passes it its pointer handlers.
    TCtrlImage *addImage(const QRect &box, int tag, const QString &skinName, bool clickable);
    // A centred white text over the whole of `box` (the PWM and register values).
    QLabel *addBoxText(TCtrlImage *box, const QString &name, bool bold);

    // Pointer handlers of the clickable pictures other than the background.
    virtual void partDown(TCtrlImage *) {}
    virtual void partUp(TCtrlImage *) {}
    virtual void partLeave(TCtrlImage *) {}
    // A press and release inside one clickable part (Sender, its tag).
    virtual void partClick(QObject *part, int tag) = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshName();
    void refreshPicture();
    void pointerLeft(QWidget *part);

    TIOName FIOName;
    TCtrlImage *FImg_Back;
    TCtrlImage *FImg_Img;
    TUnderLineLbl *FLbl_Name;
    QPointer<QWidget> FPressedPart;
    bool FPressedLeft = false;
};
