#pragma once
// Turns the ways a desktop session ends a program - SIGTERM, SIGINT, SIGHUP
// and the session manager's end of session - into a normal quit, so that the
// window is closed and its shutdown saves run. A signal handler may only
// write to a pipe; the event loop reads the pipe and quits.

#include <QObject>

class QSocketNotifier;

class QuitRequests : public QObject
{
    Q_OBJECT

public:
    // Takes over the three signals for as long as it lives.
    explicit QuitRequests(QObject *parent = nullptr);
    ~QuitRequests() override;

    // True once a quit was asked for. A request that arrives before the
    // event loop runs (while a start-up message is open) ends every loop
    // running then; the caller checks this before starting its own.
    bool requested() const { return m_requested; }

private:
    void readSignal();
    void quit();

    QSocketNotifier *m_notifier = nullptr;
    bool m_requested = false;
};
