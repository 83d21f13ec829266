// The gateway's command paths against tavorin-devsim on 127.0.0.1, beside
// the raw device round trip under them: an MQTT "ON" published to the state
// topic saying "ON" (through broker, gateway and device), and a Modbus
// write-coil request to its answer (given once the device confirmed it).
// Goal: p99 under 5 ms over loopback.

#include "BenchDevice.h"
#include "DeviceRequest.h"
#include "GatewayBench.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QtEndian>

#include <cstdio>

namespace {

// Samples taken per path. For 500 samples, percentile(0.99) picks sorted index 494, which is
// 0.99·499 + 0.5 truncated, so the sixth-largest sample.
constexpr int Samples = 500;

// Switches output 1 on and off in turn, starting with on, so each request changes the state. Any
// failed exchange discards all samples, which print reports as failed.
QList<double> rawRoundTrips(quint16 port)
{
    BenchDevice::RawLink link;
    QList<double> samples;
    if (!link.open(port))
        return samples;
    for (int i = 0; i < Samples; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!link.exchange(i % 2 ? DeviceRequest::outputOff(1) : DeviceRequest::outputOn(1)))
            return {};
        samples << clock.nsecsElapsed() / 1e6;
    }
    return samples;
}

// The retained state is read first, for up to 10 s, so the first command is its opposite; if none
// arrives, state stays empty and the first command is "ON". Messages with the other payload are
// passed over, because the callback returns false for them.
QList<double> mqttCommandToState(quint16 brokerPort)
{
    GatewayBench::Subscriber client;
    QList<double> samples;
    if (!client.connect(brokerPort))
        return samples;
    client.subscribe("tavorin/bench/output/3");
    // The retained state first.
    QByteArray state;
    client.wait([&](const QString &, const QByteArray &payload) { state = payload; return true; }, 10000);
    for (int i = 0; i < Samples; ++i) {
        const QByteArray want = state == "ON" ? "OFF" : "ON";
        QElapsedTimer clock;
        clock.start();
        client.publish("tavorin/bench/output/3/set", want);
        if (!client.wait([&](const QString &, const QByteArray &payload) { return payload == want; }, 5000))
            return {};
        samples << clock.nsecsElapsed() / 1e6;
        state = want;
    }
    return samples;
}

// Modbus TCP frames are built by hand, with transaction id i. Writing a single coil is answered
// with an echo of the 12-byte request, so reading stops at 12 bytes. A reply whose function byte
// is not 5 ends the run.
QList<double> modbusWriteCoil(quint16 port)
{
    QTcpSocket socket;
    QList<double> samples;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return samples;
    for (int i = 0; i < Samples; ++i) {
        // MBAP (transaction, protocol 0, length 6, unit 1), function 5, coil 3, FF00 or 0000.
        QByteArray frame(12, '\0');
        qToBigEndian<quint16>(quint16(i), frame.data());
        qToBigEndian<quint16>(6, frame.data() + 4);
        frame[6] = 1;
        frame[7] = 5;
        qToBigEndian<quint16>(3, frame.data() + 8);
        qToBigEndian<quint16>(i % 2 ? 0x0000 : 0xFF00, frame.data() + 10);
        QElapsedTimer clock;
        clock.start();
        socket.write(frame);
        QByteArray reply;
        while (reply.size() < 12) {
            if (!socket.waitForReadyRead(5000))
                return {};
            reply += socket.readAll();
        }
        if (quint8(reply.at(7)) != 5)
            return {};
        samples << clock.nsecsElapsed() / 1e6;
    }
    return samples;
}

// Prints the 99th percentile in ms, or "failed" when there are no samples.
void print(const char *name, const QList<double> &samples)
{
    if (samples.isEmpty())
        std::printf("%s: failed\n", name);
    else
        std::printf("%s: %.3f ms\n", name, BenchDevice::percentile(samples, 0.99));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QProcess devsim, broker, gateway;
    const std::optional<quint16> devicePort = BenchDevice::startDevice(devsim);
    const quint16 brokerPort = GatewayBench::freeTcpPort();
    const quint16 modbusPort = GatewayBench::freeTcpPort();
    // Without a device or a broker there is nothing to measure, so the process ends at once with
    // 1.
    if (!devicePort || !GatewayBench::startBroker(broker, brokerPort, dir.filePath(QStringLiteral("mosquitto.conf")))) {
        std::printf("mqtt_command_to_state_p99_ms: failed (no device or broker)\n");
        return 1;
    }
    // The [bench] section points the gateway at the simulator, matching the "bench" in the topics
    // mqttCommandToState uses.
    GatewayBench::startGateway(gateway, dir.filePath(QStringLiteral("gateway.conf")),
                               QStringLiteral("[mqtt]\nport=%1\n[modbus]\nlisten=127.0.0.1:%2\n"
                                              "[bench]\naddress=127.0.0.1:%3\nunit=1\n")
                                   .arg(brokerPort).arg(modbusPort).arg(*devicePort));
    // The raw round trip is measured first, while the gateway is still starting.
    print("gateway_raw_device_rtt_p99_ms", rawRoundTrips(*devicePort));
    print("mqtt_command_to_state_p99_ms", mqttCommandToState(brokerPort));
    print("modbus_write_coil_p99_ms", modbusWriteCoil(modbusPort));
    // Stopped in the order gateway, broker, simulator, each given 3 s to exit.
    gateway.terminate();
    gateway.waitForFinished(3000);
    broker.terminate();
    broker.waitForFinished(3000);
    devsim.terminate();
    devsim.waitForFinished(3000);
    return 0;
}
