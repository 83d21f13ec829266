#pragma once
// The keyboard focus, made visible: a ring in the skin's orange around the
// control that has the focus, drawn over the window while the keyboard is in
// use and gone at the first mouse press, so that the mouse user's window
// looks as it always did. The skin's picture controls draw no focus of their
// own; this one ring serves every control of the window.
//
// A control that shows its focus on a part of itself (the device list on its
// current row) sets the dynamic property "focusRingRect" (a QRect in its own
// coordinates); the ring follows that property.

#include <QPointer>
#include <QWidget>

class FocusRing : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 3;
    static constexpr int Gap = 1;

    // A ring over the controls inside `area` (not those of other windows).
    explicit FocusRing(QWidget *area);
    ~FocusRing() override;

    // The control the ring surrounds now, or null when it is hidden.
    QWidget *target() const { return isVisible() ? m_target.data() : nullptr; }

protected:
    // Installed on the application: it sees every key, press and move.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow(QWidget *focused);
    void place();
    bool isWatched(const QObject *object) const;
    // The part of `target`'s ring area that shows through its ancestors.
    QRect visibleRect(const QWidget *target) const;

    QPointer<QWidget> m_target;
    QList<QPointer<QWidget>> m_watched;
    bool m_keyboard = false;
};
