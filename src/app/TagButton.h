#pragma once

#include <QLabel>
#include <QRect>
#include <QString>

// A picture with an optional centred caption that reports clicks. The
// caption does not take the mouse, so a click on it reaches the button.
class TagButton : public QLabel
{
    Q_OBJECT

public:
    // The tag is also the dynamic property "tag", which the dispatchers read.
    TagButton(QWidget *parent, const QString &name, int tag, const QRect &geometry,
               const QString &caption = {});

    int tag() const { return m_tag; }
    QLabel *captionLabel() const { return m_caption; }

signals:
    void clicked(QObject *sender);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_tag;
    QLabel *m_caption = nullptr;
};
