#pragma once
// Quits the event loop on SIGTERM and SIGINT: the handler only writes a byte
// to a socket pair, and a notifier on the other end quits on the UI thread.

#include <QObject>

class QSocketNotifier;

class UnixSignalQuit : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignalQuit(QObject *parent = nullptr);

private:
    static void onSignal(int);

    static int s_fds[2];
    QSocketNotifier *m_notifier = nullptr;
};
