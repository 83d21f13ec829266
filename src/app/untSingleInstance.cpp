/*
 * Keeps one running copy. The first copy takes a lock file and listens on a local socket beside
 * it. A later copy fails to get the lock and sends a SHOW line to that socket, and the first copy
 * raises its window and replies OK. askToShow reports one answer through ShowAnswered; an error or
 * a timeout gives false.
 */
#include "untSingleInstance.h"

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

TSingleInstance::TSingleInstance(const QString &dir, QObject *parent)
    : QObject(parent),
      FLock(QDir(dir).filePath(QStringLiteral("Tavorin.lock"))),
      FSocketPath(QDir(dir).filePath(QStringLiteral("Tavorin.socket")))
{
    // No age limit: only a lock whose process is gone counts as stale.
    FLock.setStaleLockTime(0);
}

bool TSingleInstance::tryAcquire()
{
    // A zero timeout: a lock held by a live process fails at once instead of waiting.
    if (!FLock.tryLock(0))
        return false;
    listen();
    return true;
}

void TSingleInstance::listen()
{
    // The lock is ours, so a socket file left there is a crashed copy's.
    QLocalServer::removeServer(FSocketPath);
    FServer = new QLocalServer(this);
    // Only the same user may connect.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(FSocketPath)) {
        qWarning("later starts cannot reach this copy: %s", qPrintable(FServer->errorString()));
        return;
    }
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::serveNext);
}

void TSingleInstance::serveNext()
{
    // Takes every waiting connection, since one newConnection signal may stand for several.
    while (QLocalSocket *peer = FServer->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            // Waits until a whole line has arrived; any line other than SHOW only closes the
            // connection.
            if (!peer->canReadLine())
                return;
            if (peer->readLine() == ShowRequest) {
                showWindow();
                peer->write(ShowDone);
            }
            peer->disconnectFromServer();
        });
    }
}

void TSingleInstance::showWindow()
{
    if (!FWindow)
        return;
    // Drops the minimized bit and keeps the other state bits, so a maximized window stays
    // maximized.
    FWindow->setWindowState((FWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
}

void TSingleInstance::setWindow(QWidget *window)
{
    FWindow = window;
}

void TSingleInstance::askToShow(int timeoutMs)
{
    auto *socket = new QLocalSocket(this);
    // Owned by the socket, so it goes away with it.
    auto *timer = new QTimer(socket);
    // One answer, whichever comes first: the running copy's, an error or silence.
    const auto answer = [this, socket](bool shown) {
        // Cuts the socket's links to this object, so a later error or reply cannot answer a second
        // time.
        socket->disconnect(this);
        socket->deleteLater();
        emit ShowAnswered(shown);
    };
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [answer] { answer(false); });
    connect(socket, &QLocalSocket::connected, this, [socket] { socket->write(ShowRequest); });
    connect(socket, &QLocalSocket::readyRead, this, [socket, answer] {
        if (socket->canReadLine())
            answer(socket->readLine() == ShowDone);
    });
    connect(socket, &QLocalSocket::errorOccurred, this, [answer] { answer(false); });
    timer->start(timeoutMs);
    socket->connectToServer(FSocketPath);
}

QString TSingleInstance::DefaultDir()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}
