#pragma once
// The one-running-copy rule: a lock file in the user's runtime folder, and
// beside it a local socket on which the running copy takes "SHOW" from a
// later start and brings its window to the front. A copy that crashed leaves
// a lock file whose process is gone, which the next start takes over; a
// long-running first copy never loses the lock to age.

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWidget;

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // How long a later start waits for the running copy to answer.
    static constexpr int AnswerTimeoutMs = 2000;

    // The lock file "Tavorin.lock" and the socket "Tavorin.socket" in `dir`.
    explicit SingleInstance(const QString &dir = defaultDir(), QObject *parent = nullptr);

    // True when this process now holds the lock (and listens for later
    // starts); false when another live process holds it.
    bool tryAcquire();
    // The window that "SHOW" brings to the front.
    void setWindow(QWidget *window);
    // Asks the running copy to show its window; showAnswered tells whether
    // it did, within AnswerTimeoutMs.
    void askToShow(int timeoutMs = AnswerTimeoutMs);

    // The user's runtime folder, or the temporary folder where there is none.
    static QString defaultDir();

signals:
    void showAnswered(bool shown);

private:
    void listen();
    void serveNext();
    void showWindow();

    QLockFile m_lock;
    QString m_socketPath;
    QLocalServer *m_server = nullptr;
    QPointer<QWidget> m_window;
};
