// The gateway's epoll event loop: timers in order, stopped ones silent,
// socket notifiers for what is ready (and not for one a handler removed in
// the same wake-up), batched descriptors taken together once per window
// while the others are served at once, and events posted from another
// thread ending a wait.

#include "EpollEventDispatcher.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

class tst_EpollEventDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void runsOnTheEpollDispatcher();
    void timersFireInOrder();
    void socketNotifiersFollowWhatIsReady();
    void batchedDescriptorsWaitForTheWindow();
    void anEventPostedFromAnotherThreadEndsTheWait();
};

void tst_EpollEventDispatcher::runsOnTheEpollDispatcher()
{
    QVERIFY(qobject_cast<EpollEventDispatcher *>(QAbstractEventDispatcher::instance()));
}

void tst_EpollEventDispatcher::timersFireInOrder()
{
    QStringList fired;
    QTimer repeating, late, stopped;
    int repeats = 0;
    connect(&repeating, &QTimer::timeout, this, [&] {
        if (++repeats == 1)
            fired << QStringLiteral("repeating");
    });
    late.setSingleShot(true);
    stopped.setSingleShot(true);
    connect(&late, &QTimer::timeout, this, [&] {
        fired << QStringLiteral("late");
        stopped.stop(); // due in the same turn, but stopped first
    });
    connect(&stopped, &QTimer::timeout, this, [&] { fired << QStringLiteral("stopped"); });
    repeating.start(10);
    late.start(60);
    stopped.start(61);
    QVERIFY(late.remainingTime() > 40 && late.remainingTime() <= 60);
    // The test's thread sleeps past both: they are due together.
    QThread::msleep(80);
    QTRY_COMPARE(fired, QStringList({QStringLiteral("repeating"), QStringLiteral("late")}));
    QTest::qWait(100);
    QCOMPARE(fired.size(), 2);
    QVERIFY2(repeats >= 5, qPrintable(QString::number(repeats)));
    QVERIFY(!late.isActive());
    QCOMPARE(late.remainingTime(), -1);
}

void tst_EpollEventDispatcher::socketNotifiersFollowWhatIsReady()
{
    int pair[2][2];
    for (auto &fds : pair)
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    auto first = std::make_unique<QSocketNotifier>(pair[0][0], QSocketNotifier::Read);
    auto second = std::make_unique<QSocketNotifier>(pair[1][0], QSocketNotifier::Read);
    QSocketNotifier writable(pair[0][0], QSocketNotifier::Write);
    int reads = 0, writes = 0;
    // Whichever is handed over first removes the other, which was ready in
    // the same wake-up and must not be called any more.
    char byte;
    connect(first.get(), &QSocketNotifier::activated, this, [&](QSocketDescriptor fd) {
        ++reads;
        QCOMPARE(::read(int(fd), &byte, 1), 1);
        second.reset();
    });
    connect(second.get(), &QSocketNotifier::activated, this, [&](QSocketDescriptor fd) {
        ++reads;
        QCOMPARE(::read(int(fd), &byte, 1), 1);
        first.reset();
    });
    connect(&writable, &QSocketNotifier::activated, this, [&] { ++writes; writable.setEnabled(false); });
    QCOMPARE(::write(pair[0][1], "x", 1), 1);
    QCOMPARE(::write(pair[1][1], "y", 1), 1);
    QTRY_COMPARE(reads, 1);
    QTRY_COMPARE(writes, 1);
    QTest::qWait(50);
    QCOMPARE(reads, 1);
    QCOMPARE(writes, 1); // disabled: no longer watched
    QVERIFY(!first || !second);

    // A notifier taken away and given back sees data that came meanwhile.
    QSocketNotifier *left = first ? first.get() : second.get();
    left->setEnabled(false);
    const int fd = int(left->socket());
    QCOMPARE(::write(left == first.get() ? pair[0][1] : pair[1][1], "z", 1), 1);
    QTest::qWait(30);
    QCOMPARE(reads, 1);
    disconnect(left, nullptr, this, nullptr);
    connect(left, &QSocketNotifier::activated, this, [&] { ++reads; QCOMPARE(::read(fd, &byte, 1), 1); });
    left->setEnabled(true);
    QTRY_COMPARE(reads, 2);
    QCOMPARE(byte, 'z');
    first.reset();
    second.reset();
    for (auto &fds : pair) {
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

void tst_EpollEventDispatcher::batchedDescriptorsWaitForTheWindow()
{
    constexpr std::chrono::milliseconds Window(500);
    auto *dispatcher = qobject_cast<EpollEventDispatcher *>(QAbstractEventDispatcher::instance());
    dispatcher->setBatchWindow(Window);
    const auto noWindow = qScopeGuard([dispatcher] { dispatcher->setBatchWindow(std::chrono::milliseconds(0)); });
    // Two batched descriptors (answers of two devices) and a plain one (a command).
    int pair[3][2];
    for (auto &fds : pair)
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    std::array<int, 3> reads{};
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    for (int i = 0; i < 3; ++i) {
        notifiers.push_back(std::make_unique<QSocketNotifier>(pair[i][0], QSocketNotifier::Read));
        connect(notifiers.back().get(), &QSocketNotifier::activated, this, [&reads, i](QSocketDescriptor fd) {
            char bytes[8];
            while (::read(int(fd), bytes, sizeof bytes) > 0)
                ++reads[i];
        });
    }
    EpollEventDispatcher::batch(pair[0][0]);
    EpollEventDispatcher::batch(pair[1][0]);

    QCOMPARE(::write(pair[0][1], "a", 1), 1);
    QTRY_COMPARE(reads[0], 1);
    // The window runs: the second device's answer waits, the command does not.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::write(pair[1][1], "b", 1), 1);
    QCOMPARE(::write(pair[2][1], "c", 1), 1);
    QTRY_COMPARE(reads[2], 1);
    QCOMPARE(reads[1], 0);
    QTRY_COMPARE(reads[1], 1);
    QVERIFY2(clock.elapsed() >= Window.count() - 100, qPrintable(QString::number(clock.elapsed())));

    // A closed descriptor loses its mark: its number, reused, is served at
    // once while the batch rests.
    const int number = pair[0][0];
    notifiers[0].reset();
    ::close(pair[0][0]);
    ::close(pair[0][1]);
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair[0]), 0);
    QCOMPARE(pair[0][0], number);
    QSocketNotifier reused(pair[0][0], QSocketNotifier::Read);
    int reusedReads = 0;
    connect(&reused, &QSocketNotifier::activated, this, [&](QSocketDescriptor fd) {
        char byte;
        while (::read(int(fd), &byte, 1) > 0)
            ++reusedReads;
    });
    QCOMPARE(::write(pair[1][1], "d", 1), 1);
    QTRY_COMPARE(reads[1], 2);
    clock.restart();
    QCOMPARE(::write(pair[0][1], "e", 1), 1);
    QTRY_COMPARE(reusedReads, 1);
    // So is one unmarked (a device waiting for a command's answer).
    EpollEventDispatcher::batch(pair[1][0], false);
    QCOMPARE(::write(pair[1][1], "f", 1), 1);
    QTRY_COMPARE(reads[1], 3);
    QVERIFY2(clock.elapsed() < Window.count() - 100, qPrintable(QString::number(clock.elapsed())));

    notifiers.clear();
    for (auto &fds : pair) {
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

void tst_EpollEventDispatcher::anEventPostedFromAnotherThreadEndsTheWait()
{
    // No timer is due: the loop sleeps in epoll until the post wakes it.
    QEventLoop loop;
    QElapsedTimer clock;
    QThread *poster = QThread::create([&loop] {
        QThread::msleep(50);
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    clock.start();
    poster->start();
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    guard.start(5000);
    QCOMPARE(loop.exec(), 0);
    QVERIFY(clock.elapsed() < 1000);
    poster->wait();
    delete poster;
}

int main(int argc, char *argv[])
{
    QCoreApplication::setEventDispatcher(new EpollEventDispatcher);
    QCoreApplication app(argc, argv);
    tst_EpollEventDispatcher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_epolleventdispatcher.moc"
