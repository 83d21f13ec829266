#pragma once
// A label that looks like a link under the mouse: sky blue, bold and
// underlined while the pointer is over it; black and bold after it leaves.

#include <QLabel>

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setLook(const QColor &colour, bool underline);
};
