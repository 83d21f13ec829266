#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>

// Calls `changed` whenever the code shows or hides `watched`, whether or not
// its window is on screen.
class ShowHideWatcher : public QObject
{
public:
    ShowHideWatcher(QWidget *watched, std::function<void()> changed)
        : QObject(watched), m_changed(std::move(changed))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            m_changed();
        return false;
    }

private:
    std::function<void()> m_changed;
};
