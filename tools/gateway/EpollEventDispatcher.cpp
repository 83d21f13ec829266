/*
 * A Qt event dispatcher built on epoll. Socket notifiers are kept per descriptor in m_sockets and
 * watched in m_epoll, where an eventfd also ends a wait when wakeUp is called. Descriptors marked
 * by batch are watched in a second set, m_batch, which m_epoll itself watches. When m_batch fires,
 * its ready descriptors are handled, and with a non-zero m_batchWindow it is disarmed until that
 * window ends, so later answers gather into one wake-up. Timers are kept by id in m_timers and by
 * due time in m_timerOrder, and processEvents waits for the earliest timer or batch resume.
 */
#include "EpollEventDispatcher.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Descriptors taken per wake-up; more wait for the next one.
constexpr int MaxReadyPerWake = 1024;

Q_LOGGING_CATEGORY(lcEventLoop, "tavorin.gateway.eventloop")

// What makes a notifier of each QSocketNotifier::Type fire.
constexpr std::array<uint32_t, 3> FiresOn{EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP, EPOLLOUT | EPOLLHUP | EPOLLERR,
                                          EPOLLPRI};
// What is asked of epoll for each type; hang-ups and errors are reported without being asked.
constexpr std::array<uint32_t, 3> WaitsFor{EPOLLIN | EPOLLRDHUP, EPOLLOUT, EPOLLPRI};

} // namespace

EpollEventDispatcher::EpollEventDispatcher(QObject *parent)
    : QAbstractEventDispatcher(parent)
    , m_epoll(epoll_create1(EPOLL_CLOEXEC))
    , m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_batch(epoll_create1(EPOLL_CLOEXEC))
{
    if (m_epoll < 0 || m_wake < 0 || m_batch < 0)
        qFatal("tavorin-gateway: no epoll or eventfd: %s", strerror(errno));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_wake;
    // m_batch becomes readable when any descriptor in it is ready.
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
    event.data.fd = m_batch;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_batch, &event);
}

EpollEventDispatcher::~EpollEventDispatcher()
{
    ::close(m_batch);
    ::close(m_wake);
    ::close(m_epoll);
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    // An interrupt arriving during the posted events keeps this pass from waiting.
    m_interrupted = false;
    emit awake();
    QCoreApplication::sendPostedEvents();

    resumeBatchWhenDue();
    // Whatever is posted meanwhile calls wakeUp(), which ends the wait.
    const bool mayWait = (flags & QEventLoop::WaitForMoreEvents) && !m_interrupted;
    // -1 waits with no limit when there is no timer and no batch resume; 0 only polls.
    const int timeoutMs = mayWait ? msToNextTimer() : 0;
    if (mayWait && timeoutMs != 0)
        emit aboutToBlock();
    int handled = 0;
    // Only the eventfd is watched here. Socket readiness stays pending in the level-triggered sets
    // until a later pass.
    if (flags & QEventLoop::ExcludeSocketNotifiers) {
        pollfd wake{m_wake, POLLIN, 0};
        if (::poll(&wake, 1, timeoutMs) > 0)
            takeWakeUp();
    } else {
        std::array<epoll_event, MaxReadyPerWake> events;
        const int ready = epoll_wait(m_epoll, events.data(), int(events.size()), timeoutMs);
        if (ready > 0)
            handled += activateSockets(events.data(), ready);
    }
    if (!(flags & QEventLoop::X11ExcludeTimers))
        handled += activateTimers();
    // Wake-ups are not counted as handled events.
    return handled > 0;
}

int EpollEventDispatcher::activateSockets(const epoll_event *events, int count)
{
    int handled = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        if (fd == m_wake) {
            takeWakeUp();
            continue;
        }
        if (fd == m_batch) {
            handled += activateBatch();
            continue;
        }
        // One event may fire several notifiers; a hang-up fires both read and write.
        for (int type = 0; type < int(FiresOn.size()); ++type) {
            if (events[i].events & FiresOn[type]) {
                activateSocket(fd, type);
                ++handled;
            }
        }
    }
    return handled;
}

void EpollEventDispatcher::activateSocket(int fd, int type)
{
    // Looked up again each time: an earlier handler may have removed it.
    const auto found = m_sockets.constFind(fd);
    if (found == m_sockets.cend() || !(*found)[type])
        return;
    QEvent event(QEvent::SockAct);
    QCoreApplication::sendEvent((*found)[type], &event);
}

void EpollEventDispatcher::takeWakeUp()
{
    eventfd_t count;
    eventfd_read(m_wake, &count);
}

int EpollEventDispatcher::activateBatch()
{
    std::array<epoll_event, MaxReadyPerWake> events;
    const int ready = epoll_wait(m_batch, events.data(), int(events.size()), 0);
    if (ready <= 0)
        return 0;
    // With a zero window the batch set stays armed and its answers are handled as they come.
    if (m_batchWindow.count() > 0) {
        setBatchArmed(false);
        // resumeBatchWhenDue rearms it at the start of the first pass after this time.
        m_batchResumes = Clock::now() + m_batchWindow;
    }
    return activateSockets(events.data(), ready);
}

void EpollEventDispatcher::resumeBatchWhenDue()
{
    if (m_batchResumes && *m_batchResumes <= Clock::now()) {
        m_batchResumes.reset();
        setBatchArmed(true);
    }
}

void EpollEventDispatcher::setBatchArmed(bool armed)
{
    epoll_event event{};
    // Zero events keep m_batch in the set but silence it; its ready descriptors wait rather than
    // being lost.
    event.events = armed ? uint32_t(EPOLLIN) : 0u;
    event.data.fd = m_batch;
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, m_batch, &event);
}

void EpollEventDispatcher::batch(qintptr fd, bool on)
{
    auto *dispatcher = qobject_cast<EpollEventDispatcher *>(QAbstractEventDispatcher::instance());
    // Nothing to do under another dispatcher, when the descriptor is already in the wanted state,
    // or when it has no notifier.
    if (!dispatcher || dispatcher->m_batched.contains(int(fd)) == on)
        return;
    const auto found = dispatcher->m_sockets.constFind(int(fd));
    if (found == dispatcher->m_sockets.cend())
        return;
    const Notifiers notifiers = *found;
    epoll_event event{};
    // Removed from the set epollOf picks under the old state, before m_batched changes, then added
    // back under the new one.
    epoll_ctl(dispatcher->epollOf(int(fd)), EPOLL_CTL_DEL, int(fd), &event);
    if (on)
        dispatcher->m_batched.insert(int(fd));
    else
        dispatcher->m_batched.remove(int(fd));
    dispatcher->watch(int(fd), notifiers, false);
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = int(notifier->socket());
    const bool known = m_sockets.contains(fd);
    // operator[] creates an empty entry for a new descriptor.
    Notifiers &notifiers = m_sockets[fd];
    notifiers[notifier->type()] = notifier;
    watch(fd, notifiers, known);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = int(notifier->socket());
    const auto found = m_sockets.find(fd);
    // A notifier that is not the one registered for its descriptor and type is ignored.
    if (found == m_sockets.end() || (*found)[notifier->type()] != notifier)
        return;
    (*found)[notifier->type()] = nullptr;
    // Copied because watch may remove the entry from m_sockets.
    const Notifiers notifiers = *found;
    watch(fd, notifiers, true);
}

void EpollEventDispatcher::watch(int fd, const Notifiers &notifiers, bool known)
{
    epoll_event event{};
    event.data.fd = fd;
    for (int type = 0; type < int(notifiers.size()); ++type) {
        if (notifiers[type])
            event.events |= WaitsFor[type];
    }
    const int epoll = epollOf(fd);
    // No notifier is left, so the descriptor is forgotten.
    if (event.events == 0) {
        m_sockets.remove(fd);
        m_batched.remove(fd);
        // A descriptor closed already has left the set by itself.
        epoll_ctl(epoll, EPOLL_CTL_DEL, fd, &event);
        return;
    }
    if (epoll_ctl(epoll, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) == 0)
        return;
    // A number reused before the old descriptor was forgotten, or the reverse.
    if (epoll_ctl(epoll, known ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &event) != 0)
        qCWarning(lcEventLoop, "descriptor %d cannot be watched: %s", fd, strerror(errno));
}

void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object)
{
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(interval);
    m_timers.insert(timerId, Timer{interval, timerType, object, due});
    // The due time is also the key in m_timerOrder, so unregistering needs the stored due to find
    // the pair.
    m_timerOrder.emplace(due, timerId);
}

bool EpollEventDispatcher::unregisterTimer(int timerId)
{
    const auto found = m_timers.constFind(timerId);
    if (found == m_timers.cend())
        return false;
    m_timerOrder.erase({found->due, timerId});
    m_timers.erase(found);
    return true;
}

bool EpollEventDispatcher::unregisterTimers(QObject *object)
{
    bool any = false;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->object == object) {
            m_timerOrder.erase({it->due, it.key()});
            it = m_timers.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> timers;
    for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it) {
        if (it->object == object)
            timers.append(TimerInfo(it.key(), int(it->intervalMs), it->type));
    }
    return timers;
}

int EpollEventDispatcher::remainingTime(int timerId)
{
    const auto found = m_timers.constFind(timerId);
    if (found == m_timers.cend())
        return -1;
    // Rounded up and never below 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(found->due - Clock::now());
    return int(std::max<qint64>(left.count(), 0));
}

int EpollEventDispatcher::msToNextTimer() const
{
    std::optional<Clock::time_point> next = m_batchResumes;
    // Whichever comes first: the earliest timer or the batch resume.
    if (!m_timerOrder.empty() && (!next || m_timerOrder.begin()->first < *next))
        next = m_timerOrder.begin()->first;
    if (!next)
        return -1;
    // Rounded up: waking a little early would only wait again.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
    // Clamped, so a timer already overdue gives 0 and a distant one does not overflow int.
    return int(std::clamp<qint64>(left.count(), 0, std::numeric_limits<int>::max()));
}

int EpollEventDispatcher::activateTimers()
{
    const Clock::time_point now = Clock::now();
    // The due ones as they are now: a timer started by a handler waits for
    // the next turn, as does one that falls due again at once.
    std::vector<std::pair<Clock::time_point, int>> due;
    for (auto it = m_timerOrder.begin(); it != m_timerOrder.end() && it->first <= now; ++it)
        due.push_back(*it);
    int fired = 0;
    for (const auto &[when, timerId] : due) {
        const auto found = m_timers.find(timerId);
        if (found == m_timers.end() || found->due != when)
            continue; // stopped or started anew by an earlier handler
        // The next time is set before the handler runs, which may stop it. A
        // timer that fell behind goes on from now instead of catching up.
        const auto interval = std::chrono::milliseconds(found->intervalMs);
        // E.g. with a 100 ms interval due at 1000 and now at 1250, 1100 is past, so the next is
        // 1350; had now been 1050, the next would be 1100.
        found->due = when + interval < now ? now + interval : when + interval;
        m_timerOrder.erase({when, timerId});
        m_timerOrder.emplace(found->due, timerId);
        QTimerEvent event(timerId);
        QCoreApplication::sendEvent(found->object, &event);
        ++fired;
    }
    return fired;
}

void EpollEventDispatcher::wakeUp()
{
    // The eventfd counter adds up, and takeWakeUp reads it back to zero.
    eventfd_write(m_wake, 1);
}

void EpollEventDispatcher::interrupt()
{
    // Set before the wake-up, so the pass it ends does not wait again.
    m_interrupted = true;
    wakeUp();
}
