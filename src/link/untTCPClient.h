#pragma once
// A TCP client for one device link. Event driven on the UI thread: the
// socket's own signals give connect, receive and close in the order they
// happen, so no connect worker or receive thread is needed.

#include <QByteArray>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;

Q_DECLARE_LOGGING_CATEGORY(lcTcp)

enum TTCPERRCODE : quint8 {
    ERR_INIT = 0,        // a connect attempt could not be set up
    ERR_LISTEN = 1,      // kept for the numbering; never raised
    ERR_SEND = 2,        // a write failed
    ERR_CNNTTIMEOUT = 3, // the connect attempt failed or timed out
};

class TwwTCPClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isKeepAlive READ isKeepAlive WRITE setKeepAlive)
    Q_PROPERTY(bool Connected READ Connected)

public:
    static constexpr int ConnectTimeOutMs = 1000;
    // What the socket holds before a delivery: a device that floods the link
    // is slowed by TCP instead of filling the memory.
    static constexpr qint64 ReadBufferSize = 64 * 1024;
    // Linux counts keep-alive times in whole seconds: 3 s idle and 1 s
    // between probes are the nearest to the device's 3000 / 300 ms.
    static constexpr int KeepAliveTimeSec = 3;
    static constexpr int KeepAliveIntervalSec = 1;

    explicit TwwTCPClient(QObject *parent = nullptr);
    ~TwwTCPClient() override;

    // Starts an attempt and returns at once. An open connection is closed
    // first (OnDisconnect). False when the attempt cannot even be set up
    // (OnConnectError(ERR_INIT) has been raised).
    bool Connect(const QString &AHost, quint16 APort);
    // Closes the link (OnDisconnect when it was open) and drops a pending
    // attempt without a report.
    void Disconnect();

    bool Send(const QByteArray &ABuf);
    // The text as DevPasswordBytes followed by CR LF.
    bool Send(const QString &AStr);

    bool isKeepAlive() const { return FisKeepAlive; }
    void setKeepAlive(bool on);

    bool Connected() const;
    QTcpSocket *IdTCPClient() const { return FIdTCPClient; }

signals:
    void OnConnecting();
    void OnConnect();
    void OnDisconnect();
    void OnReceiveData(const QByteArray &ABuf);
    void OnConnectError(TTCPERRCODE ErrorCode);

private:
    void handleConnected();
    void handleDisconnected();
    void handleSocketError();
    void handleReadyRead();
    void failAttempt();
    // A text line is traced as text, anything else in hex.
    bool write(const QByteArray &bytes, bool textLine);
    void applyKeepAlive();

    bool FisKeepAlive = false;
    QTcpSocket *FIdTCPClient;
    QTimer *FConnectTimer;
};
