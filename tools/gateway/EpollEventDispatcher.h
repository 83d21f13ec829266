#pragma once
// The gateway's event loop on Linux's epoll. Qt's own dispatchers poll every
// socket at each wake-up; with a thousand device links that scan cost more
// than the work the wake-up was for. Here a wake-up costs what is ready, and
// timers are kept in the order they fall due. For the thread that creates it.

#include <QAbstractEventDispatcher>
#include <QHash>

#include <array>
#include <atomic>
#include <chrono>
#include <set>
#include <utility>

struct epoll_event;

class EpollEventDispatcher : public QAbstractEventDispatcher
{
    Q_OBJECT

public:
    explicit EpollEventDispatcher(QObject *parent = nullptr);
    ~EpollEventDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;
    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;
    void wakeUp() override;
    void interrupt() override;

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        qint64 intervalMs;
        Qt::TimerType type;
        QObject *object;
        Clock::time_point due;
    };
    // The notifiers of one descriptor, by QSocketNotifier::Type.
    using Notifiers = std::array<QSocketNotifier *, 3>;

    // Tells epoll what the descriptor's notifiers wait for (nothing: forgets it).
    void watch(int fd, const Notifiers &notifiers, bool known);
    // Milliseconds until the next timer falls due; -1 without timers.
    int msToNextTimer() const;
    int activateSockets(const epoll_event *events, int count);
    void activateSocket(int fd, int type);
    int activateTimers();
    void takeWakeUp();

    int m_epoll;
    int m_wake;
    std::atomic_bool m_interrupted = false;
    QHash<int, Notifiers> m_sockets;
    QHash<int, Timer> m_timers;
    std::set<std::pair<Clock::time_point, int>> m_timerOrder;
};
