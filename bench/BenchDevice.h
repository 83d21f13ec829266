#pragma once
// tavorin-devsim in its own process on 127.0.0.1 for the benchmarks, a raw
// TCP link to it (the floor any client sits on), and percentiles.

#include "DeviceRecords.h"
#include "Framing.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

#include <algorithm>
#include <optional>

namespace BenchDevice {

constexpr int StartTimeoutMs = 5000;

inline double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto at = qsizetype(p * double(values.size() - 1) + 0.5);
    return values.at(std::clamp<qsizetype>(at, 0, values.size() - 1));
}

// Starts the simulator on a system-chosen port; its first line names it.
inline std::optional<quint16> startDevice(QProcess &devsim)
{
    devsim.start(QStringLiteral(TAVORIN_DEVSIM),
                 {QStringLiteral("--tcp-port"), QStringLiteral("0"), QStringLiteral("--search-port"),
                  QStringLiteral("0"), QStringLiteral("--router-port"), QStringLiteral("0"),
                  QStringLiteral("--change-interval"), QStringLiteral("0")});
    static const QRegularExpression tcp(QStringLiteral("TCP 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray said;
    while (devsim.waitForReadyRead(StartTimeoutMs)) {
        said += devsim.readAllStandardOutput() + devsim.readAllStandardError();
        const auto match = tcp.match(QString::fromUtf8(said));
        if (match.hasMatch())
            return match.captured(1).toUShort();
    }
    return std::nullopt;
}

// A plain socket that has given the factory password and been answered.
class RawLink
{
public:
    bool open(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(StartTimeoutMs))
            return false;
        m_socket.write((DefaultDevicePassword + QStringLiteral("\r\n")).toLatin1());
        if (!m_socket.waitForReadyRead(StartTimeoutMs))
            return false;
        m_pending = m_socket.readAll().mid(2); // "OK", perhaps joined to a frame
        return true;
    }
    // Sends one request payload and waits for the next whole reply frame.
    bool exchange(const QByteArray &payload)
    {
        m_socket.write(Framing::packRequest(payload));
        QByteArray reply = std::exchange(m_pending, {});
        while (Framing::replyPayloads(reply).isEmpty()) {
            if (!m_socket.waitForReadyRead(StartTimeoutMs))
                return false;
            reply += m_socket.readAll();
        }
        return true;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_pending;
};

} // namespace BenchDevice
