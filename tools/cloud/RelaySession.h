#pragma once
// One client connection of the relay, from the password line to the end of
// forwarding. Deletes itself when both sides are closed.

#include "CloudRelay.h"
#include "DeviceLogin.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTcpSocket;

class RelaySession : public QObject
{
    Q_OBJECT
public:
    RelaySession(QTcpSocket *client, CloudRelay &relay);

private:
    enum class Stage { ReadingLine, Deciding, Proving, Answered, Forwarding, Done };

    void readClient();
    void onLine(const QByteArray &line);
    void onLogin(DeviceLogin::Outcome outcome);
    void readDevice();
    void onDeviceGone();
    void startForwarding();
    // Moves what `to` has room for from `from`.
    void pump(QTcpSocket *from, QTcpSocket *to);
    void answerAndClose(const QByteArray &answer);
    void finish(const QString &outcome);
    void closeBoth();

    CloudRelay &m_relay;
    QPointer<QTcpSocket> m_client;
    QPointer<QTcpSocket> m_device;
    Stage m_stage = Stage::ReadingLine;
    QByteArray m_fromClient; // bytes that came with the line (at most a line's length)
    QByteArray m_line;
    QPointer<DeviceLogin> m_login;
    QTimer m_timer; // the line's time-out
    QTimer m_liveness; // while forwarding: has a side gone that is not being read?
};
