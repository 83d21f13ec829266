/*
 * Turns SIGTERM and SIGINT into a quit of the Qt event loop. The handler writes one byte to one
 * end of a Unix socket pair, and a QSocketNotifier on the other end calls QCoreApplication::quit
 * from the event loop.
 */
#include "UnixSignalQuit.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

// Static because a signal handler gets no object; the handler writes to [0] and the notifier reads
// [1].
int UnixSignalQuit::s_fds[2] = {-1, -1};

UnixSignalQuit::UnixSignalQuit(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_fds) != 0)
        qFatal("socketpair failed");
    m_notifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, qApp, &QCoreApplication::quit);

    struct sigaction action = {};
    action.sa_handler = &UnixSignalQuit::onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART restarts system calls that the signal interrupts instead of making them fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void UnixSignalQuit::onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_fds[0], &byte, 1);
}
