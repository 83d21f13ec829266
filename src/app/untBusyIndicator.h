#pragma once
// A small spinning busy indicator drawn with QPainter and driven by a timer
// that runs only while the indicator is animating.

#include <QTimer>
#include <QWidget>

class TBusyIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit TBusyIndicator(QWidget *parent = nullptr);

    void setAnimating(bool on);
    bool isAnimating() const { return FTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer FTimer;
    int FAngle = 0;
};
