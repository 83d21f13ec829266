#pragma once
// A two-state picture switch. A click flips the state (or keeps it when
// flipsOnClick is false) and raises clicked; a switch that cannot be
// clicked ignores the mouse and shows the default cursor.

#include <QPixmap>
#include <QWidget>

class QLabel;

class ImageSwitch : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn WRITE setOn)
    Q_PROPERTY(bool flipsOnClick READ flipsOnClick WRITE setFlipsOnClick)
    Q_PROPERTY(bool clickable READ isClickable WRITE setClickable)
public:
    ImageSwitch(QWidget *parent, const QPixmap &onPicture, const QPixmap &pressedPicture,
                 const QPixmap &offPicture, int left, int top, int width, int height);

    bool isOn() const { return m_on; }
    // Stores the state; shows its picture and sets the caption white (on) or
    // black (off) when that picture exists, else leaves both unchanged.
    void setOn(bool value);

    bool flipsOnClick() const { return m_flipsOnClick; }
    void setFlipsOnClick(bool value) { m_flipsOnClick = value; }

    bool isClickable() const { return m_clickable; }
    void setClickable(bool value);

    QLabel *captionLabel() const { return m_captionLabel; }
    // The picture shown now, drawn stretched over the control.
    const QPixmap &picture() const { return m_shown; }

signals:
    void clicked(QObject *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // A completed click (mouse, Space or Enter): the state flips (or is
    // set again) and clicked is raised.
    void click();
    void showPicture(const QPixmap &picture);
    const QPixmap &statePicture() const;

    QPixmap m_onPicture;
    QPixmap m_pressedPicture;
    QPixmap m_offPicture;
    QPixmap m_shown;
    QLabel *m_captionLabel;
    bool m_on = false;
    bool m_flipsOnClick = true;
    bool m_clickable = true;
    bool m_pressed = false;
};
