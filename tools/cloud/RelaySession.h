#pragma once
// One client connection of the relay, from the password line until both
// sides have said yes; RelayForwarding carries on from there. Deletes itself
// when it is done.

#include "CloudRelay.h"
#include "DeviceLogin.h"

#include <QByteArray>
#include <QDeadlineTimer>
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
    enum class Stage { ReadingLine, Deciding, Proving, Answered, Done };

    void readClient();
    void onLine(const QByteArray &line);
    void onLogin(DeviceLogin::Outcome outcome);
    void onDeviceGone();
    void startForwarding();
    void handOver();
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
    QDeadlineTimer m_closeClientAt = QDeadlineTimer::Forever; // a relay fault's
};
