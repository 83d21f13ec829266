#pragma once
// A TCP client for one device link. Event driven on the UI thread: the
// socket's own signals give connect, receive and close in the order they
// happen, so no connect worker or receive thread is needed.

#include <QBasicTimer>
#include <QByteArray>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

class QTcpSocket;

Q_DECLARE_LOGGING_CATEGORY(lcTcp)

enum class TcpError : quint8 {
    SetupFailed = 0,        // a connect attempt could not be set up
    ListenFailed = 1,      // kept for the numbering; never raised
    SendFailed = 2,        // a write failed
    ConnectFailed = 3, // the connect attempt failed or timed out
};

class TcpClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool keepAlive READ keepAlive WRITE setKeepAlive)
    Q_PROPERTY(bool connected READ isConnected)

public:
    static constexpr int ConnectTimeoutMs = 1000;
    // The most one delivery carries (and what a TLS socket holds before
    // one): a device that floods the link is slowed by TCP instead of
    // filling the memory.
    static constexpr qint64 ReadBufferSize = 64 * 1024;
    // Linux counts keep-alive times in whole seconds: 3 s idle and 1 s
    // between probes are the nearest to the device's 3000 / 300 ms.
    static constexpr int KeepAliveTimeSec = 3;
    static constexpr int KeepAliveIntervalSec = 1;

    explicit TcpClient(QObject *parent = nullptr);
    ~TcpClient() override;

    // Starts an attempt and returns at once. An open connection is closed
    // first (disconnected). False when the attempt cannot even be set up
    // (errorOccurred(TcpError::SetupFailed) has been raised). With `tls` the
    // link is connected once its TLS handshake is done (CloudTls's rules; a
    // server that fails them ends the attempt like a refused connection,
    // with a warning that says why), and the handshake has a connect
    // time-out of its own.
    bool connectToHost(const QString &host, quint16 port, bool tls = false);
    // Closes the link (disconnected when it was open) and drops a pending
    // attempt without a report.
    void disconnectFromHost();

    bool send(const QByteArray &payload);
    // The text as Wire::passwordBytes followed by CR LF.
    bool sendLine(const QString &text);

    bool keepAlive() const { return m_keepAlive; }
    void setKeepAlive(bool on);

    bool isConnected() const;
    // Null until the first connect: a stored device that is never reached
    // holds no socket.
    QTcpSocket *socket() const { return m_socket; }

protected:
    void timerEvent(QTimerEvent *event) override;

signals:
    void connecting();
    void connected();
    void disconnected();
    void received(const QByteArray &payload);
    void errorOccurred(TcpError error);

private:
    // A plain socket, or a TLS one when `tls`, in place of the one before.
    void useSocket(bool tls);
    void handleConnected();
    void handleDisconnected();
    void handleSocketError();
    void handleReadyRead();
    void failAttempt();
    // A text line is traced as text, anything else in hex.
    bool write(const QByteArray &bytes, bool textLine);
    bool writeBytes(const QByteArray &bytes);
    void applyKeepAlive();

    bool m_keepAlive = false;
    // m_socket is a QSslSocket.
    bool m_tls = false;
    QTcpSocket *m_socket = nullptr;
    // The connect time-out; a timer object for each of a thousand links
    // would cost more than the link's own state.
    QBasicTimer m_connectTimer;
};
