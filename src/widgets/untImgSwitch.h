#pragma once
// A two-state picture switch. A click flips the state (or keeps it when
// isClickChange is false) and raises OnSwhClick; a switch that cannot be
// clicked ignores the mouse and shows the default cursor.

#include <QPixmap>
#include <QWidget>

class QLabel;

class TImageSwitch : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool isON READ isON WRITE setisON)
    Q_PROPERTY(bool isClickChange READ isClickChange WRITE setisClickChange)
    Q_PROPERTY(bool isCanClick READ isCanClick WRITE setisCanClick)
public:
    TImageSwitch(QWidget *AOwner, const QPixmap &ABit_ON, const QPixmap &ABit_HL,
                 const QPixmap &ABit_OFF, int ALeft, int ATop, int AWidth, int AHeight);

    bool isON() const { return FisON; }
    // Stores the state; shows its picture and sets the caption white (on) or
    // black (off) when that picture exists, else leaves both unchanged.
    void setisON(bool value);

    bool isClickChange() const { return FisClickChange; }
    void setisClickChange(bool value) { FisClickChange = value; }

    bool isCanClick() const { return FisCanClick; }
    void setisCanClick(bool value);

    QLabel *LabelText() const { return FLbl_Text; }
    // The picture shown now, drawn stretched over the control.
    const QPixmap &Picture() const { return FShown; }

signals:
    void OnSwhClick(QObject *Sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showPicture(const QPixmap &picture);
    const QPixmap &statePicture() const;

    QPixmap FBit_ON;
    QPixmap FBit_HL;
    QPixmap FBit_OFF;
    QPixmap FShown;
    QLabel *FLbl_Text;
    bool FisON = false;
    bool FisClickChange = true;
    bool FisCanClick = true;
    bool FPressed = false;
};
