#pragma once
// A picture button: shows its "normal" picture, the "pressed" picture while
// the mouse button is down and, only when a mouse-over picture was given, the
// pressed picture while the pointer is over it. The pictures are shared skin
// pictures (QPixmap is implicitly shared; nothing is copied).

#include <QLabel>
#include <QPixmap>

class ImageButton : public QLabel {
    Q_OBJECT
public:
    ImageButton(QWidget *parent, const QPixmap &hoverPicture, const QPixmap &normalPicture,
                 const QPixmap &pressedPicture, int left, int top, int width, int height);

    // The caption, centred on the button, one line, empty at first.
    QLabel *captionLabel() const { return m_caption; }

signals:
    // A press and release of the left button inside the control.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap m_hoverPicture;
    QPixmap m_normalPicture;
    QPixmap m_pressedPicture;
    QLabel *m_caption;
};
