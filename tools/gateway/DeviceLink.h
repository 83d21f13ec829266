#pragma once
// One device kept by the gateway: connects (and reconnects with the
// session's growing pause), proves the password, reads what the device has,
// then keeps its state current: outputs from the answers to commands (and
// the device's own reports), inputs from its reports, and inputs, PWM
// channels and registers read when polled. What is queued goes out in one write and the device answers it in
// order; the next write waits for those answers. Commands go before reads.

#include "CliTarget.h"
#include "DeviceReplyDecoder.h"
#include "DeviceSession.h"
#include "SearchReply.h"

#include <QLoggingCategory>
#include <QObject>
#include <QQueue>

#include <array>
#include <chrono>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcGatewayDevice)

// What the gateway knows of a device.
struct DeviceState {
    // Outputs, inputs, PWM channels, registers.
    std::array<int, 4> counts{};
    BitList outputs;
    BitList inputs;
    PwmSettings pwm;
    RegisterValues registers;
    // In the device's order: outputs, inputs, PWM, registers, infrared.
    ChannelNames names;
    QString deviceName;
    std::optional<DeviceInfo> info;

    // The channel's name, or empty.
    QString channelName(ChannelKind kind, int index) const;
};

struct DeviceLinkOptions {
    CliTarget target;
    int requestTimeoutMs = 1000;
    int reconnectMaxMs = 30000;
};

class DeviceLink : public QObject
{
    Q_OBJECT

public:
    // A device that misses this many answers in a row is taken as gone.
    static constexpr int MissedAnswersLimit = 3;

    explicit DeviceLink(DeviceLinkOptions options, QObject *parent = nullptr);
    ~DeviceLink() override;

    // Connects when the address is known (HOST[:PORT], or setLanAddress).
    void start();
    // Where the LAN search found the device.
    void setLanAddress(const QString &host);
    // What the search reply told: name, type and versions, which then need
    // no request of their own.
    void takeSearchReply(const SearchReply &reply);
    // The search did not find it: its relay, when it has one.
    void useRelay();
    bool hasAddress() const;
    const CliTarget &target() const { return m_options.target; }

    // Online and read at least once.
    bool isAvailable() const { return m_available; }
    const DeviceState &state() const { return m_state; }

    // Sends a request payload; `done` learns whether the device carried it
    // out (its answer came) or not (refused, no answer in time, no link).
    using Done = std::function<void(bool ok)>;
    void command(const QByteArray &payload, Done done = {});
    // Reads inputs, PWM channels and registers again, unless a round is
    // still waiting. The gateway polls every device in the same turn of the
    // event loop, so that their answers are read together.
    void poll();
    using Clock = std::chrono::steady_clock;
    // Counts a miss when what was sent is still unanswered after the
    // request time-out. The owner calls it often, with one timer for all
    // devices: a timer started and stopped for each round of each device
    // was a tenth of the gateway's idle work.
    void checkAnswers(Clock::time_point now);

signals:
    void availabilityChanged(bool available);
    // The counts, names and information were read (again).
    void described();
    void channelChanged(ChannelKind kind, int index);

private:
    struct Request {
        QByteArray payload;
        Done done;
        bool isCommand = false;
    };

    void connectNow();
    void takeLinkState(LinkState state);
    void linkLost(const QString &why);
    // The device and where it is reached, for the log.
    QString where() const;
    void takeReply(const QByteArray &payload);
    // The answers of a poll round, three for each device every interval, are
    // taken without a signal of the decoder for each; false for any other reply.
    bool takeStateReply(QByteArrayView payload);
    void sendNext();
    // Writes frames whose requests are in m_sent.
    void send(const QByteArray &frames);
    void finishRequest(bool ok);
    void requestTimedOut();
    static void failAll(const QQueue<Request> &requests);
    void queueRead(const QByteArray &payload, Done done = {});
    // Inputs, PWM channels and registers; outputs too at a connect (later
    // they follow the answers to commands).
    void queueStateReads(bool withOutputs);
    void readEverything();
    void preparePollRound();
    void setAvailable(bool available);
    // Answers to reads may wait a moment to be read with other devices';
    // the answer to a command is read at once.
    void batchAnswers();
    void connectDecoder();
    void takeBits(ChannelKind kind, BitList &held, const BitList &bits);
    void takeOutput(int index, bool on);
    void takePwm(int index, PwmSetting setting);
    void takePwmSettings(const PwmSettings &settings);
    void takeRegisters(const RegisterValues &values);

    DeviceLinkOptions m_options;
    DeviceSession m_session;
    DeviceReplyDecoder m_decoder;
    DeviceState m_state;
    // When the answers to what was sent are due.
    Clock::time_point m_answersDue;
    LinkRoute m_route = LinkRoute::Lan;
    QQueue<Request> m_queue;
    // Sent, in the order the answers come.
    QQueue<Request> m_sent;
    // A poll round's requests and their frames: the same in every round,
    // so they are made once, when the counts come.
    QList<Request> m_pollRound;
    QByteArray m_pollFrames;
    int m_missedAnswers = 0;
    // The link's answers are batched (EpollEventDispatcher::batch).
    bool m_batched = false;
    bool m_online = false;
    bool m_available = false;
    bool m_knownFromSearch = false;
    // The first full read after a connect reports every channel.
    bool m_reportAll = true;
};
