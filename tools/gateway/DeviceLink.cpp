/*
 * Keeps one device link. DeviceSession carries the frames and link states, and takeLinkState turns
 * those into online or lost. Requests move from m_queue into m_sent in a single write, and the
 * next write waits until each request in m_sent has been answered, refused or timed out. Answers
 * are matched to the head of m_sent by their first byte. State replies update m_state directly,
 * and every other reply goes through DeviceReplyDecoder, whose signals connectDecoder wires up.
 * After each connect, readEverything reads counts, names and state. Only the last answer of that
 * round makes the link available, and from then on poll resends a prepared round.
 */
#include "DeviceLink.h"

#include "DeviceRequest.h"
#include "EpollEventDispatcher.h"
#include "Framing.h"
#include "Wire.h"

Q_LOGGING_CATEGORY(lcGatewayDevice, "tavorin.gateway.device")

namespace {
// A reply's first byte is the request's code with this bit set.
constexpr quint8 ReplyBit = 0x80;
// A refusal starts with this byte, followed by the refused request's code.
constexpr quint8 Refusal = 0xFF;

// The reads of outputs, inputs, PWM channels and registers, by ChannelKind.
// Made once: every round of every device sends the same requests.
const std::array<QByteArray, 4> &stateReads()
{
    // Built once on first use as a function-local static and shared by every link.
    static const std::array<QByteArray, 4> reads{DeviceRequest::readOutputs(), DeviceRequest::readInputs(),
                                                 DeviceRequest::readPwm(), DeviceRequest::readRegisters()};
    return reads;
}
} // namespace

QString DeviceState::channelName(ChannelKind kind, int index) const
{
    // Names are one list in the device's order, so the index is offset by the counts of each kind
    // before this one. With counts {4, 8, 2, 1}, input 3 is at 4+3=7 and PWM 1 at 4+8+1=13. A
    // position past the list gives an empty string.
    int position = index;
    for (int k = 0; k < int(kind) && k < int(counts.size()); ++k)
        position += counts[k];
    return position < names.size() ? names.at(position).text : QString();
}

DeviceLink::DeviceLink(DeviceLinkOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    connect(&m_session, &DeviceSession::linkStateChanged, this,
            [this](LinkRoute, LinkState state) { takeLinkState(state); });
    m_session.setReplyHandler([this](const QByteArray &payload) { takeReply(payload); });
    connectDecoder();
    m_session.setPassword(m_options.target.password);
    m_session.setRetryLastMs(m_options.reconnectMaxMs);
}

DeviceLink::~DeviceLink()
{
    // Cuts the session's signal connections to this object before the members are destroyed, so a
    // state change emitted meanwhile never reaches takeLinkState.
    m_session.disconnect(this);
}

bool DeviceLink::hasAddress() const
{
    // A relay route counts as an address even without a LAN host.
    return !m_options.target.host.isEmpty() || m_route == LinkRoute::Relay;
}

void DeviceLink::start()
{
    // With a sealed password start does nothing, and connectNow refuses too, so the link stays
    // offline.
    if (m_options.target.passwordSealed) {
        qCWarning(lcGatewayDevice).noquote()
            << m_options.target.label << "has a stored password this computer cannot read; give it in the config";
        return;
    }
    if (hasAddress())
        connectNow();
}

void DeviceLink::setLanAddress(const QString &host)
{
    const bool moved = host != m_options.target.host || m_route != LinkRoute::Lan;
    m_options.target.host = host;
    // The search gives only a host, so the port goes back to the device's TCP port.
    m_options.target.port = Ports::deviceTcp;
    m_route = LinkRoute::Lan;
    // A device found again at once is tried again at once.
    if (moved || (!m_online && m_session.msToRetry() >= 0))
        connectNow();
}

void DeviceLink::takeSearchReply(const SearchReply &reply)
{
    auto version = [](const VersionBytes &v) { return QStringLiteral("%1.%2").arg(v[0]).arg(v[1]); };
    DeviceInfo info;
    // Type bytes above GprsRtu fall back to Iot1. Versions read as two numbers, e.g. bytes {2, 5}
    // give "2.5".
    info.model = reply.deviceType <= quint8(DeviceModel::GprsRtu) ? DeviceModel(reply.deviceType) : DeviceModel::Iot1;
    info.hardwareVersion = version(reply.hardwareVersion);
    info.firmwareVersion = version(reply.firmwareVersion);
    m_state.info = info;
    m_state.deviceName = Wire::textFromField(QByteArrayView(reply.name.data(), qsizetype(reply.name.size())));
    // Makes readEverything skip the information and name requests.
    m_knownFromSearch = true;
}

void DeviceLink::useRelay()
{
    // Switches only when a relay is configured and no LAN host is known; a link already on the
    // relay is not restarted.
    if (m_options.target.relayHost.isEmpty() || !m_options.target.host.isEmpty() || m_route == LinkRoute::Relay)
        return;
    m_route = LinkRoute::Relay;
    connectNow();
}

void DeviceLink::connectNow()
{
    if (m_options.target.passwordSealed)
        return;
    // Close quietly what is open: the new attempt reports for itself.
    m_session.setRoute(LinkRoute::None);
    m_session.setLanAddress(m_options.target.host);
    m_session.setLanPort(m_options.target.port);
    m_session.setRelayHost(m_options.target.relayHost);
    m_session.setRelayPort(m_options.target.relayPort);
    // Set after the addresses and ports, so the new route uses them.
    m_session.setRoute(m_route);
}

void DeviceLink::takeLinkState(LinkState state)
{
    switch (state) {
    case LinkState::Online:
        m_online = true;
        // A fresh link starts with no missed answers.
        m_missedAnswers = 0;
        qCInfo(lcGatewayDevice).noquote() << where() << "online";
        m_batched = false; // a new socket
        readEverything();
        return;
    case LinkState::PasswordError:
        linkLost(QStringLiteral("refused the password"));
        return;
    case LinkState::ConnectFailed:
        linkLost(QStringLiteral("cannot be reached"));
        return;
    case LinkState::Disconnected:
        linkLost(QStringLiteral("closed the link"));
        return;
    case LinkState::NotAvailable:
        linkLost(QStringLiteral("is not available through the relay"));
        return;
    default:
        return;
    }
}

QString DeviceLink::where() const
{
    const QString address = m_route == LinkRoute::Relay
        ? QStringLiteral("%1:%2 (relay)").arg(m_session.relayHost()).arg(m_session.relayPort())
        : QStringLiteral("%1:%2").arg(m_session.lanAddress()).arg(m_session.lanPort());
    // A label equal to the address is logged once; otherwise the result reads "label at
    // host:port".
    return m_options.target.label == address ? address : QStringLiteral("%1 at %2").arg(m_options.target.label, address);
}

void DeviceLink::linkLost(const QString &why)
{
    // A retry already scheduled means this loss was handled, so a second report is not handled
    // twice.
    if (m_session.msToRetry() >= 0)
        return;
    m_session.reconnectLater();
    m_online = false;
    setAvailable(false);
    // Both queues are taken out before their callbacks run, and m_online is already false, so a
    // callback that sends a command fails at once instead of queueing it.
    failAll(std::exchange(m_sent, {}));
    failAll(std::exchange(m_queue, {}));
    qCWarning(lcGatewayDevice).noquote()
        << m_options.target.label << why << QStringLiteral("; next attempt in %1 ms").arg(m_session.msToRetry());
}

void DeviceLink::command(const QByteArray &payload, Done done)
{
    // Offline commands fail at once and are never queued.
    if (!m_online) {
        if (done)
            done(false);
        return;
    }
    // Before the reads, behind earlier commands.
    qsizetype at = 0;
    // E.g. with a queue of [command A, read X, read Y], the new command goes to position 1: after
    // A, before X.
    while (at < m_queue.size() && m_queue.at(at).isCommand)
        ++at;
    m_queue.insert(at, Request{payload, std::move(done), true});
    sendNext();
}

void DeviceLink::queueRead(const QByteArray &payload, Done done)
{
    m_queue.enqueue(Request{payload, std::move(done), false});
}

void DeviceLink::sendNext()
{
    // Only one write is outstanding at a time: nothing goes out while m_sent still holds
    // unanswered requests.
    if (!m_sent.isEmpty() || m_queue.isEmpty() || !m_online)
        return;
    // Everything queued in one write: one wake-up of the device and of this
    // side for a whole round of reads instead of one per request.
    QByteArray frames;
    while (!m_queue.isEmpty()) {
        frames += Framing::packRequest(m_queue.head().payload);
        m_sent.enqueue(m_queue.dequeue());
    }
    send(frames);
}

void DeviceLink::send(const QByteArray &frames)
{
    if (!m_session.sendFrame(frames)) {
        linkLost(QStringLiteral("could not be written to"));
        return;
    }
    // One deadline covers the whole write; checkAnswers compares against it.
    m_answersDue = Clock::now() + std::chrono::milliseconds(m_options.requestTimeoutMs);
    batchAnswers();
}

void DeviceLink::batchAnswers()
{
    // Batched only when each sent request is a read; a single command in flight makes the answers
    // be read at once.
    const bool batched = std::none_of(m_sent.cbegin(), m_sent.cend(), [](const Request &r) { return r.isCommand; });
    if (batched == m_batched)
        return;
    m_batched = batched;
    EpollEventDispatcher::batch(m_session.socketDescriptor(), batched);
}

void DeviceLink::checkAnswers(Clock::time_point now)
{
    if (!m_sent.isEmpty() && now >= m_answersDue)
        requestTimedOut();
}

void DeviceLink::takeReply(const QByteArray &payload)
{
    // Every reply updates the state first, whether it answers a request or is a report the device
    // sent on its own.
    if (!takeStateReply(payload))
        m_decoder.decode(payload);
    // The device answers in order; anything else is a report of its own.
    if (m_sent.isEmpty() || payload.isEmpty())
        return;
    // E.g. a request with code 0x21 is answered by 0xA1 or refused by 0xFF 0x21; any other reply
    // leaves the head waiting.
    const quint8 code = quint8(payload.at(0));
    const quint8 asked = quint8(m_sent.head().payload.at(0));
    if (code == (asked | ReplyBit))
        finishRequest(true);
    else if (code == Refusal && payload.size() >= 2 && quint8(payload.at(1)) == asked)
        finishRequest(false);
}

bool DeviceLink::takeStateReply(QByteArrayView payload)
{
    // The parsers are tried in order, and each returns nothing for a reply that is not its kind.
    if (const std::optional<BitList> bits = DeviceReplyDecoder::inputStates(payload))
        takeBits(ChannelInput, m_state.inputs, *bits);
    else if (const std::optional<PwmSettings> settings = DeviceReplyDecoder::pwmSettings(payload))
        takePwmSettings(*settings);
    else if (const std::optional<RegisterValues> values = DeviceReplyDecoder::registerValues(payload))
        takeRegisters(*values);
    else
        return false;
    return true;
}

void DeviceLink::finishRequest(bool ok)
{
    // Any answer, even a refusal, ends a run of misses.
    m_missedAnswers = 0;
    const Request done = m_sent.dequeue();
    if (done.done)
        done.done(ok);
    // sendNext writes only now that m_sent may be empty.
    sendNext();
    // A failed write in sendNext loses the link, and then batching is left alone.
    if (m_online)
        batchAnswers();
}

void DeviceLink::requestTimedOut()
{
    qCWarning(lcGatewayDevice).noquote()
        << m_options.target.label << "did not answer request" << m_sent.head().payload.left(1).toHex();
    // With a limit of 3, three time-outs in a row without any answer between them drop the link.
    if (++m_missedAnswers >= MissedAnswersLimit) {
        linkLost(QStringLiteral("stopped answering"));
        return;
    }
    // At connect the answers of a slow device (or of a busy LAN) are still on
    // their way: waiting again beats asking twice. Later, what the device
    // left unanswered in a round counts as one miss and the next round asks
    // afresh.
    if (!m_available) {
        m_answersDue = Clock::now() + std::chrono::milliseconds(m_options.requestTimeoutMs);
        return;
    }
    // On a link that is already available, the unanswered round fails and whatever was queued
    // meanwhile goes out.
    failAll(std::exchange(m_sent, {}));
    sendNext();
}

void DeviceLink::failAll(const QQueue<Request> &requests)
{
    for (const Request &request : requests) {
        if (request.done)
            request.done(false);
    }
}

void DeviceLink::readEverything()
{
    m_reportAll = true;
    // Its callback runs after the decoder has stored the counts, because takeReply decodes before
    // finishRequest, so queueStateReads sees them.
    queueRead(DeviceRequest::readIOCounts(), [this](bool ok) {
        if (!ok) {
            linkLost(QStringLiteral("did not give its channel counts"));
            return;
        }
        // A device without the information or name request refuses it: no harm.
        if (!m_knownFromSearch) {
            queueRead(DeviceRequest::readDeviceInfo());
            queueRead(DeviceRequest::readDeviceName());
        }
        // No sendNext is needed here: finishRequest calls it after this callback returns.
        queueRead(DeviceRequest::readChannelNames());
        queueStateReads(true);
        // The last answer of the round, even a refusal, makes the device
        // available; a link lost meanwhile does not.
        m_queue.last().done = [this](bool) {
            if (!m_online)
                return;
            m_reportAll = false;
            emit described();
            setAvailable(true);
        };
    });
    sendNext();
}

void DeviceLink::poll()
{
    // A round still waiting is not doubled; the first comes with the connect.
    if (!m_queue.isEmpty() || !m_sent.isEmpty() || !m_available || m_pollRound.isEmpty())
        return;
    // The prepared requests carry no callbacks, so a poll round that fails or times out calls
    // nothing.
    m_sent.append(m_pollRound);
    send(m_pollFrames);
}

void DeviceLink::preparePollRound()
{
    // Rebuilt on each counts answer. Outputs are never polled; they follow command answers and
    // reports.
    m_pollRound.clear();
    m_pollFrames.clear();
    for (int kind = ChannelInput; kind <= ChannelRegister; ++kind) {
        if (m_state.counts[kind] > 0) {
            m_pollRound.append(Request{stateReads()[kind], {}, false});
            m_pollFrames += Framing::packRequest(stateReads()[kind]);
        }
    }
}

void DeviceLink::queueStateReads(bool withOutputs)
{
    for (int kind = withOutputs ? ChannelOutput : ChannelInput; kind <= ChannelRegister; ++kind) {
        if (m_state.counts[kind] > 0)
            queueRead(stateReads()[kind]);
    }
}

void DeviceLink::setAvailable(bool available)
{
    if (m_available == available)
        return;
    m_available = available;
    emit availabilityChanged(available);
}

void DeviceLink::connectDecoder()
{
    connect(&m_decoder, &DeviceReplyDecoder::ioCountsReceived, this,
            [this](quint8, quint8 outputs, quint8 inputs, quint8 pwm, quint8 registers, quint8) {
                // preparePollRound needs only the counts, so it can run before the lists are
                // resized.
                m_state.counts = {outputs, inputs, pwm, registers};
                preparePollRound();
                m_state.outputs.resize(outputs);
                m_state.inputs.resize(inputs);
                m_state.pwm.resize(pwm);
                m_state.registers.resize(registers);
            });
    connect(&m_decoder, &DeviceReplyDecoder::deviceInfoReceived, this,
            [this](quint8, const DeviceInfo &info) { m_state.info = info; });
    connect(&m_decoder, &DeviceReplyDecoder::deviceNameChanged, this,
            [this](quint8, const QString &name) { m_state.deviceName = name; });
    connect(&m_decoder, &DeviceReplyDecoder::channelNamesReceived, this,
            [this](quint8, const ChannelNames &names) { m_state.names = names; });
    connect(&m_decoder, &DeviceReplyDecoder::outputStatesReceived, this,
            [this](quint8, const BitList &bits) { takeBits(ChannelOutput, m_state.outputs, bits); });
    connect(&m_decoder, &DeviceReplyDecoder::outputChanged, this,
            [this](quint8, quint8 n, bool on) { takeOutput(n - 1, on); });
    connect(&m_decoder, &DeviceReplyDecoder::allOutputsChanged, this, [this](quint8, bool on) {
        for (int i = 0; i < m_state.outputs.size(); ++i)
            takeOutput(i, on);
    });
    connect(&m_decoder, &DeviceReplyDecoder::pwmDutyChanged, this, [this](quint8, quint8 n, quint8 duty) {
        // Channel numbers outside 1..count are ignored.
        if (n >= 1 && n <= m_state.pwm.size())
            takePwm(n - 1, {duty, m_state.pwm.at(n - 1).frequencyHz});
    });
    connect(&m_decoder, &DeviceReplyDecoder::pwmFrequencyChanged, this, [this](quint8, quint8 n, quint16 hz) {
        if (n >= 1 && n <= m_state.pwm.size())
            takePwm(n - 1, {m_state.pwm.at(n - 1).duty, hz});
    });
}

void DeviceLink::takeBits(ChannelKind kind, BitList &held, const BitList &bits)
{
    // Only the overlap is taken: a reply longer or shorter than the counts neither grows nor
    // shortens the held list.
    for (int i = 0; i < std::min(bits.size(), held.size()); ++i) {
        // exchange stores the new bit and returns the old one, so a change is reported without a
        // second lookup.
        if (std::exchange(held[i], bits.at(i)) != bits.at(i) && !m_reportAll)
            emit channelChanged(kind, i);
    }
}

void DeviceLink::takePwmSettings(const PwmSettings &settings)
{
    // No bound is checked here; takePwm drops indices past the held list.
    for (int i = 0; i < settings.size(); ++i)
        takePwm(i, settings.at(i));
}

void DeviceLink::takeRegisters(const RegisterValues &values)
{
    for (int i = 0; i < std::min(values.size(), m_state.registers.size()); ++i) {
        if (std::exchange(m_state.registers[i], values.at(i)) != values.at(i) && !m_reportAll)
            emit channelChanged(ChannelRegister, i);
    }
}

void DeviceLink::takeOutput(int index, bool on)
{
    if (index < 0 || index >= m_state.outputs.size())
        return;
    if (std::exchange(m_state.outputs[index], on) != on && !m_reportAll)
        emit channelChanged(ChannelOutput, index);
}

void DeviceLink::takePwm(int index, PwmSetting setting)
{
    // Callers pass only indices from 0 upward, so only the upper bound is checked.
    if (index >= m_state.pwm.size())
        return;
    if (std::exchange(m_state.pwm[index], setting) != setting && !m_reportAll)
        emit channelChanged(ChannelPwm, index);
}
