// Decoding share of showing an account's 1000 cloud devices: the download
// reply, as the server sends it, turned into a DeviceListReply. Prints the median
// of several decodes.
#include "CloudReplyDecoder.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// status, info, then the devices with their values in the record's order.
QByteArray downloadReply(int count)
{
    QByteArray body = R"({"status":"1","info":"","data":[)";
    for (int n = 0; n < count; ++n) {
        if (n > 0)
            body += ',';
        const QByteArray id = QByteArray::number(n + 1);
        const QByteArray mac = QByteArray("0A1B2C3D") + QByteArray::number(0x1000 + n, 16).toUpper();
        body += R"({"id":")" + id + R"(","mac":")" + mac + R"(","name":"客厅 Device )" + id
            + R"(","pass":"pass)" + id + R"(","func":"6","_type":"1","hardver":"1.0","softver":"1.2.2",)"
            + R"("img":"http:\/\/127.0.0.1:8080\/uploads\/)" + mac + R"(.jpg","status":"1","uid":"1",)"
            + R"("create_time":"1700000000"})";
    }
    return body + "]}";
}

} // namespace

int main()
{
    constexpr int Devices = 1000;
    constexpr int Repeats = 31;
    const QByteArray body = downloadReply(Devices);
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < Repeats; ++i) {
        DeviceListReply devs;
        timer.start();
        const bool ok = Cloud::decodeReply(body, devs);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!ok || devs.data.size() != Devices) {
            std::fprintf(stderr, "cloud_devices_1000_decode_ms: decoding failed\n");
            return 1;
        }
    }
    std::nth_element(times.begin(), times.begin() + Repeats / 2, times.end());
    std::printf("cloud_devices_1000_decode_ms: %.2f ms\n", times[Repeats / 2]);
    return 0;
}
