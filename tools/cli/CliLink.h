#pragma once
// The device link of one command: finds a device known by its MAC (LAN
// search, else its cloud relay), connects, proves the password, then sends
// one request at a time and waits for its reply. Each way it can fail ends in
// one `failed` with an exit code and a message; one deadline bounds it all.

#include "CliTarget.h"
#include "DeviceReplyDecoder.h"
#include "DeviceSession.h"

#include <QObject>
#include <QTimer>

#include <functional>

class CliSearch;

class CliLink : public QObject
{
    Q_OBJECT

public:
    CliLink(CliTarget target, QString broadcast, int timeoutMs, QObject *parent = nullptr);
    ~CliLink() override;

    // `ready` runs once the device accepted the password.
    void open(std::function<void()> ready);
    // Sends a request payload; `then` runs once the reply (the request's code
    // with bit 7 set) has gone through Api()'s decoder.
    void request(const QByteArray &payload, std::function<void()> then);
    DeviceReplyDecoder *decoder() { return &m_decoder; }
    // Where the link goes: host and port.
    QString host() const;
    quint16 port() const;

signals:
    void failed(int exitCode, const QString &message);

private:
    void locate();
    void connectTo(LinkRoute style);
    void takeState(LinkState state);
    void takeReply(const QByteArray &payload);
    void fail(int exitCode, const QString &message);

    CliTarget m_target;
    QString m_broadcastAddress;
    int m_timeoutMs;
    DeviceSession m_session;
    DeviceReplyDecoder m_decoder;
    QTimer m_deadline;
    CliSearch *m_search = nullptr;
    std::function<void()> m_ready;
    std::function<void()> m_then;
    quint8 m_requestCode = 0;
    bool m_failed = false;
};
