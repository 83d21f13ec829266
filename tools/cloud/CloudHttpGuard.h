#pragma once
// Watches one HTTP connection ahead of QtHttpServer, which would otherwise
// read any request whole, however large or slow: it answers 413, 431, 411
// or 400 as soon as a request's header shows it is too large, 408 when a
// request takes too long to arrive, and closes a connection left idle.
// Lives as a child of its socket.

#include "CloudLimits.h"
#include "HttpRequestScanner.h"

#include <QObject>
#include <QTimer>

class QTcpSocket;

class CloudHttpGuard : public QObject
{
    Q_OBJECT
public:
    // Connects to the socket's readyRead, so attach it before the HTTP
    // server connects its own.
    CloudHttpGuard(QTcpSocket *socket, const CloudLimits &limits);

    // A whole HTTP/1.1 reply that ends the connection: "STATUS REASON" as text.
    static QByteArray errorResponse(int status, const char *reason);

private:
    void scanNewBytes();
    void noteConsumed();
    void onTimeout();
    void refuse(int status, const char *reason);

    QTcpSocket *m_socket;
    HttpRequestScanner m_scanner;
    int m_idleMs;
    int m_requestMs;
    QTimer m_timer;            // idle, or the request's deadline while one arrives
    qint64 m_scannedUnread = 0; // scanned bytes the server has not read yet
    bool m_measurePending = false;
    bool m_refused = false;
};
