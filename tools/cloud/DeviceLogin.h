#pragma once
// A login to one device with its password line, at each of its addresses in
// turn until one answers "OK". The relay does it before it forwards; an
// activation of a device the server does not know yet does it to check the
// password on the device itself. No password is logged.

#include "CloudRelay.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class CloudDeviceSearch;
class QTcpSocket;

class DeviceLogin : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Accepted,    // a device answered "OK"
        Refused,     // none did, and one answered "NO": the password is wrong
        Unreachable, // no device answered at all
    };
    using Targets = std::function<QList<RelayTarget>()>;

    // `line`: the password line without its CR LF. `targets` is asked once
    // more when `search` (may be null) finds `mac`, if it gave none at first.
    DeviceLogin(const QByteArray &line, const QString &mac, Targets targets,
                CloudDeviceSearch *search, qint64 readBufferBytes, QObject *parent);

    // Ends the whole login as Unreachable after `ms`, whatever is left to try.
    void setDeadline(int ms) { m_deadlineMs = ms; }
    // Reports `finished` once; with no address at all, before it returns.
    void start();
    // After Accepted: the device's connection, its "OK" read and nothing
    // after it, signals of ours disconnected. The caller owns it.
    QTcpSocket *takeDevice();

signals:
    void finished(DeviceLogin::Outcome outcome);

private:
    void searchFor();
    void tryNext();
    void readAnswer();
    void end(Outcome outcome);
    void dropDevice();

    QByteArray m_line;
    QString m_mac;
    Targets m_targets;
    QPointer<CloudDeviceSearch> m_search;
    qint64 m_readBufferBytes;
    QList<RelayTarget> m_left;
    QPointer<QTcpSocket> m_device;
    QByteArray m_answer;
    bool m_refused = false;
    bool m_done = false;
    int m_deadlineMs = 0;
    QTimer m_step;     // the search, or one address's connect and answer
    QTimer m_deadline;
};
