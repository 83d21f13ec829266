// Frames scanned and decoded per second over a realistic reply stream: the
// read sequence of a panel (counts, outputs, inputs, PWM, registers, names,
// tasks) followed by the output switching and register polling of daily use,
// delivered in chunks of one to three replies as TCP hands them over.
#include "DeviceReplyDecoder.h"
#include "Framing.h"
#include "Wire.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace Framing;

namespace {

// Turns a hex payload into bytes and wraps it in a single reply frame.
QByteArray reply(const char *hexPayload)
{
    return packReply(QByteArray::fromHex(hexPayload));
}

// Each list entry is one chunk as TCP might hand it over; entries joined with + carry two or three
// frames, so scanning must split several frames from one buffer. In all, the nine chunks hold 15
// reply frames.
QList<QByteArray> mixedStream()
{
    QByteArray names = QByteArray::fromHex("e3");
    for (int i = 0; i < 24; ++i)
        names += Wire::encodeChannelName({quint8(i % 8), 0, QStringLiteral("Relay %1").arg(i)});
    QByteArray tasks = QByteArray::fromHex("d004");
    for (int i = 1; i <= 4; ++i)
        tasks += QByteArray::fromHex("0183") + QByteArray::fromHex("6772a4f0") + QByteArray::fromHex("020300007f");
    return {
        reply("fe1818021010"),
        reply("8affffff") + reply("94a55a0f"),
        reply("a45003e80a02ca") + reply("b103e802ca"),
        reply("c000fd8001800000fd00fd8001800000fd00fd8001800000fd00fd80018000"),
        packReply(names),
        packReply(tasks),
        reply("820101") + reply("810100") + reply("820201"),
        reply("c10100fd"),
        reply("a90201") + reply("f301") + reply("8401"),
    };
}

} // namespace

int main()
{
    const QList<QByteArray> stream = mixedStream();
    // Every decoder signal is counted; if none fired, the process exits with 1, since the frames
    // then never reached a decoded result.
    DeviceReplyDecoder codec;
    qint64 raised = 0;
    const auto count = [&raised] { ++raised; };
    QObject::connect(&codec, &DeviceReplyDecoder::outputChanged, count);
    QObject::connect(&codec, &DeviceReplyDecoder::outputStatesReceived, count);
    QObject::connect(&codec, &DeviceReplyDecoder::inputStatesReceived, count);
    QObject::connect(&codec, &DeviceReplyDecoder::pwmSettingsReceived, count);
    QObject::connect(&codec, &DeviceReplyDecoder::pwmFrequenciesReceived, count);
    QObject::connect(&codec, &DeviceReplyDecoder::registerValuesReceived, count);
    QObject::connect(&codec, &DeviceReplyDecoder::registerValueReceived, count);
    QObject::connect(&codec, &DeviceReplyDecoder::channelNamesReceived, count);
    QObject::connect(&codec, &DeviceReplyDecoder::taskListReceived, count);
    QObject::connect(&codec, &DeviceReplyDecoder::ioCountsReceived, count);
    QObject::connect(&codec, &DeviceReplyDecoder::infraredLearnReported, count);
    QObject::connect(&codec, &DeviceReplyDecoder::passwordChanged, count);
    QObject::connect(&codec, &DeviceReplyDecoder::allOutputsChanged, count);

    qint64 frames = 0;
    QElapsedTimer timer;
    timer.start();
    // The clock is checked only after each batch of 1000 rounds, so a run lasts at least 2 s and
    // may overshoot by one batch. The rate divides by the measured nanoseconds, not by 2 s.
    while (timer.elapsed() < 2000) {
        for (int round = 0; round < 1000; ++round) {
            for (const QByteArray &chunk : stream) {
                // frames counts payloads taken out of the chunks, not the chunks themselves.
                for (const QByteArray &payload : replyPayloads(chunk)) {
                    codec.decode(payload);
                    ++frames;
                }
            }
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("codec_frames_per_s: %.0f frames/s\n", double(frames) / seconds);
    return raised > 0 ? 0 : 1;
}
