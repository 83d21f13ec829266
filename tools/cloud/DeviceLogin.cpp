/*
 * Runs one login. Each address from the targets callback is connected in turn, sent the password
 * line with CR LF, and judged on its first two bytes. m_step bounds each address (or the search)
 * and m_deadline bounds the whole login. end() reports once and, unless the login was accepted,
 * drops the socket in use. A device search is used only when the first target list is empty.
 */
#include "DeviceLogin.h"

#include "CloudDeviceSearch.h"

#include <QTcpSocket>

namespace {

constexpr int DeviceTimeoutMs = 3000;
constexpr int SearchTimeoutMs = 1500;

} // namespace

DeviceLogin::DeviceLogin(const QByteArray &line, const QString &mac, Targets targets,
                         CloudDeviceSearch *search, qint64 readBufferBytes, QObject *parent)
    : QObject(parent)
    , m_line(line)
    , m_mac(mac)
    , m_targets(std::move(targets))
    , m_search(search)
    , m_readBufferBytes(readBufferBytes)
{
    m_step.setSingleShot(true);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { end(Outcome::Unreachable); });
}

void DeviceLogin::start()
{
    if (m_deadlineMs > 0)
        m_deadline.start(m_deadlineMs);
    m_left = m_targets();
    // With no targets and no search, tryNext() finishes as Unreachable at once, inside start().
    if (m_left.isEmpty() && m_search)
        searchFor();
    else
        tryNext();
}

void DeviceLogin::searchFor()
{
    connect(m_search, &CloudDeviceSearch::deviceFound, this, [this](const QString &found) {
        if (m_done || found != m_mac)
            return;
        disconnect(m_search, nullptr, this, nullptr);
        m_left = m_targets();
        tryNext();
    });
    // tryNext() removes this connection from m_step before arming the timer for each address.
    connect(&m_step, &QTimer::timeout, this, [this] { end(Outcome::Unreachable); });
    m_step.start(SearchTimeoutMs);
    m_search->search();
}

void DeviceLogin::tryNext()
{
    dropDevice();
    if (m_left.isEmpty()) {
        end(m_refused ? Outcome::Refused : Outcome::Unreachable);
        return;
    }
    m_answer.clear();
    const RelayTarget target = m_left.takeFirst();
    m_device = new QTcpSocket(this);
    // Past its answer, what the device sends waits in the socket for the taker.
    m_device->setReadBufferSize(m_readBufferBytes);
    connect(m_device, &QTcpSocket::connected, this, [this] { m_device->write(m_line + "\r\n"); });
    connect(m_device, &QTcpSocket::readyRead, this, &DeviceLogin::readAnswer);
    // A closed or failed address moves on to the next one; dropDevice() cuts these connections
    // first, so aborting a socket cannot re-enter tryNext().
    connect(m_device, &QTcpSocket::disconnected, this, &DeviceLogin::tryNext);
    connect(m_device, &QTcpSocket::errorOccurred, this, &DeviceLogin::tryNext);
    m_step.disconnect(this);
    connect(&m_step, &QTimer::timeout, this, &DeviceLogin::tryNext);
    m_step.start(DeviceTimeoutMs);
    m_device->connectToHost(target.host, target.port);
}

void DeviceLogin::readAnswer()
{
    if (!m_device)
        return;
    // Reads only what completes two bytes, so anything after the answer stays in the socket for
    // takeDevice()'s caller.
    m_answer += m_device->read(2 - m_answer.size());
    if (m_answer.size() < 2)
        return;
    if (m_answer == "OK") {
        m_device->disconnect(this);
        end(Outcome::Accepted);
        return;
    }
    // A single "NO" among several addresses makes the final outcome Refused rather than
    // Unreachable; any other answer just tries the next address.
    m_refused = m_refused || m_answer == "NO";
    tryNext();
}

void DeviceLogin::end(Outcome outcome)
{
    if (m_done)
        return;
    m_done = true;
    m_step.stop();
    m_deadline.stop();
    if (outcome != Outcome::Accepted)
        dropDevice();
    emit finished(outcome);
}

QTcpSocket *DeviceLogin::takeDevice()
{
    QTcpSocket *device = m_device;
    m_device = nullptr;
    if (device)
        device->setParent(nullptr);
    return device;
}

void DeviceLogin::dropDevice()
{
    if (!m_device)
        return;
    m_device->disconnect(this);
    m_device->abort();
    m_device->deleteLater();
    m_device = nullptr;
}
