/*
 * Takes the lock and, once it holds it, serves a one-line exchange on a local socket. tryAcquire
 * locks and listens; each later start calls askToShow, which connects, writes the show line and
 * waits for one reply line, a socket error or its timer, whichever comes first. The serving side
 * answers only an exact show line, and closes every connection after one complete line. The reply
 * is sent even when no window has been set, so showAnswered(true) does not prove a window came
 * forward.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace {
const QByteArray ShowRequest = QByteArrayLiteral("SHOW\n");
const QByteArray ShowDone = QByteArrayLiteral("OK\n");
} // namespace

SingleInstance::SingleInstance(const QString &dir, QObject *parent)
    : QObject(parent),
      m_lock(QDir(dir).filePath(QStringLiteral("Tavorin.lock"))),
      m_socketPath(QDir(dir).filePath(QStringLiteral("Tavorin.socket")))
{
    // No age limit: only a lock whose process is gone counts as stale.
    m_lock.setStaleLockTime(0);
}

bool SingleInstance::tryAcquire()
{
    // A zero wait returns at once when a live process holds the lock.
    if (!m_lock.tryLock(0))
        return false;
    listen();
    return true;
}

void SingleInstance::listen()
{
    // The lock is ours, so a socket file left there is a crashed copy's.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // On failure the lock stays held, so this copy still counts as the running one, while a later
    // start's askToShow gets an error and answers false.
    if (!m_server->listen(m_socketPath)) {
        qWarning("later starts cannot reach this copy: %s", qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serveNext);
}

void SingleInstance::serveNext()
{
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            // An incomplete line waits for the next readyRead; any other complete line gets no
            // reply.
            if (!peer->canReadLine())
                return;
            if (peer->readLine() == ShowRequest) {
                showWindow();
                peer->write(ShowDone);
            }
            // Closing fires disconnected, whose deleteLater frees the peer.
            peer->disconnectFromServer();
        });
    }
}

void SingleInstance::showWindow()
{
    if (!m_window)
        return;
    // Clearing only the minimized bit restores the window while keeping other state, such as
    // maximized.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SingleInstance::setWindow(QWidget *window)
{
    m_window = window;
}

void SingleInstance::askToShow(int timeoutMs)
{
    auto *socket = new QLocalSocket(this);
    auto *timer = new QTimer(socket);
    // One answer, whichever comes first: the running copy's, an error or silence.
    const auto answer = [this, socket](bool shown) {
        // Dropping the socket's connections to this object stops a later reply or error from
        // answering twice; the timer is the socket's child and goes with it.
        socket->disconnect(this);
        socket->deleteLater();
        emit showAnswered(shown);
    };
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [answer] { answer(false); });
    connect(socket, &QLocalSocket::connected, this, [socket] { socket->write(ShowRequest); });
    connect(socket, &QLocalSocket::readyRead, this, [socket, answer] {
        if (socket->canReadLine())
            answer(socket->readLine() == ShowDone);
    });
    // Also where no copy is listening, as when only a stale socket file remains.
    connect(socket, &QLocalSocket::errorOccurred, this, [answer] { answer(false); });
    timer->start(timeoutMs);
    socket->connectToServer(m_socketPath);
}

QString SingleInstance::defaultDir()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}
