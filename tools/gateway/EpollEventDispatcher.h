#pragma once
// The gateway's event loop on Linux's epoll. Qt's own dispatchers poll every
// socket at each wake-up; with a thousand device links that scan cost more
// than the work the wake-up was for. Here a wake-up costs what is ready, and
// timers are kept in the order they fall due. For the thread that creates it.

#include <QAbstractEventDispatcher>
#include <QHash>
#include <QSet>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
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

    // Descriptors marked with batch() are taken at most once per `window`:
    // what becomes ready on them meanwhile waits and is handled together, so
    // that a thousand devices' answers cost a few wake-ups instead of
    // hundreds. Other descriptors and timers are served at once. Zero (the
    // default) takes them as soon as they are ready.
    void setBatchWindow(std::chrono::milliseconds window) { m_batchWindow = window; }
    // Marks `fd` (or with `on` false, unmarks it) for the dispatcher of the
    // calling thread when it is one of these; the mark also ends with the
    // descriptor's last notifier.
    static void batch(qintptr fd, bool on = true);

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
    // Milliseconds until the next timer falls due or the batch may be taken
    // again; -1 without either.
    int msToNextTimer() const;
    int activateSockets(const epoll_event *events, int count);
    void activateSocket(int fd, int type);
    int activateTimers();
    void takeWakeUp();
    // The marked descriptors that are ready; then they rest for the window.
    int activateBatch();
    void resumeBatchWhenDue();
    void setBatchArmed(bool armed);
    int epollOf(int fd) const { return m_batched.contains(fd) ? m_batch : m_epoll; }

    int m_epoll;
    int m_wake;
    // An epoll set of the marked descriptors, itself watched by m_epoll
    // except while it rests.
    int m_batch;
    QSet<int> m_batched;
    std::chrono::milliseconds m_batchWindow{0};
    std::optional<Clock::time_point> m_batchResumes;
    std::atomic_bool m_interrupted = false;
    QHash<int, Notifiers> m_sockets;
    QHash<int, Timer> m_timers;
    std::set<std::pair<Clock::time_point, int>> m_timerOrder;
};
