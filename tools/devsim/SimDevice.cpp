/*
 * Simulates one device: outputs, inputs, PWM, registers, infrared slots, channel names, timed
 * tasks and a clock. handleRequest looks a frame's first byte up in a code table, checks its exact
 * length and calls the handler, which changes state and returns one reply whose code has the high
 * bit set; unknown codes and wrong lengths get FF and the code. A one-second timer runs due tasks
 * through handleRequest, an optional timer flips inputs and drifts registers, and infrared studies
 * finish later; these unrequested replies leave through report. searchReply and
 * handleRouterRequest answer UDP search and router join.
 */
#include "SimDevice.h"

#include "DeviceRecords.h"
#include "SearchReply.h"
#include "Wire.h"

#include <algorithm>
#include <cmath>

using Wire::bytes;

namespace {

constexpr quint8 Incompatible = 0xFF;
// A reply carries the request's code with this bit set: 0x0A is answered as 0x8A.
constexpr quint8 ReplyBit = 0x80;
// Also stands for a full task list, a full infrared list and a failed id search.
constexpr quint8 NoSlot = 0xFF;
constexpr quint16 DefaultPwmHz = 1000;
constexpr qsizetype NameFieldLen = 16;
constexpr qsizetype PasswordFieldLen = 6;

// Capability bits of the control byte.
constexpr quint8 CanSplitIO = 0x02, CanJoinRouter = 0x04;
// Infrared study states as the client reads them.
constexpr quint8 StudyStarted = 0, StudySucceeded = 1, StudyFailed = 2;

QString defaultName(ChannelKind kind, int number)
{
    static const char *const labels[] = {"Output", "Input", "PWM", "Register", "IR"};
    // Numbers count from 1: the first output is "Output 1".
    return QLatin1String(labels[kind]) + u' ' + QString::number(number);
}

float defaultRegister(int index)
{
    // Register i starts at 20 + 1.5 i: 20.0, 21.5, 23.0 and so on.
    return 20.0f + 1.5f * float(index);
}

// A task's command is DeviceRequest::outputOff/outputOn/outputToggle of one
// output: code 1, 2 or 3, then N.
bool switchesOutput(const TimedTask &task, quint8 output)
{
    // A command shorter than two bytes reads as code 0, which is outside 1 to 3, so it never
    // matches.
    const quint8 code = task.command.size() >= 2 ? quint8(task.command[0]) : 0;
    return code >= 0x01 && code <= 0x03 && quint8(task.command[1]) == output;
}

QByteArray untilZero(QByteArrayView field)
{
    const qsizetype end = field.indexOf('\0');
    // A field with no zero byte keeps its whole length.
    return field.first(end < 0 ? field.size() : end).toByteArray();
}

} // namespace

SimDevice::SimDevice(const SimDeviceConfig &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_nameBytes(Wire::fixedField(Wire::fieldFromText(config.name), NameFieldLen))
    , m_password(Wire::passwordBytes(config.password))
    , m_clockBase(Wire::encodeTime(QDateTime::currentDateTime()))
{
    // Counts outside 0..MaxChannels are clamped: -3 becomes 0.
    const auto clampCount = [](int n) { return std::clamp(n, 0, MaxChannels); };
    resizeChannels(clampCount(config.outputs), clampCount(config.inputs), clampCount(config.pwm),
                   clampCount(config.registers));
    const int slotCount = std::clamp(config.infrared, 0, infraredCapacity());
    // Each slot starts without a studied code.
    m_studied = BitList(slotCount, false);
    resizeNames(ChannelInfrared, slotCount);
    m_clockSince.start();

    connect(&m_taskTimer, &QTimer::timeout, this, &SimDevice::runDueTasks);
    // Ticks every second, but runDueTasks acts once per clock minute.
    m_taskTimer.start(1000);
    // With an interval of 0 the timer is never connected or started, so step runs only when called
    // directly.
    if (config.changeIntervalMs > 0) {
        connect(&m_changeTimer, &QTimer::timeout, this, &SimDevice::step);
        m_changeTimer.start(config.changeIntervalMs);
    }
}

const SimDevice::Request *SimDevice::findRequest(quint8 code)
{
    // Each entry holds a code, the exact request length including the code byte, and the handler;
    // codes 01 to 03 share outSet and 04 and 05 share outSetAll.
    static const Request requests[] = {
        {0x01, 2, &SimDevice::outSet},        {0x02, 2, &SimDevice::outSet},
        {0x03, 2, &SimDevice::outSet},        {0x04, 1, &SimDevice::outSetAll},
        {0x05, 1, &SimDevice::outSetAll},     {0x0A, 1, &SimDevice::outGetAll},
        {0x14, 1, &SimDevice::inGetAll},      {0x22, 3, &SimDevice::pwmDutySet},
        {0x24, 1, &SimDevice::pwmGetAll},     {0x28, 1, &SimDevice::redCreate},
        {0x29, 3, &SimDevice::redStudy},      {0x2A, 2, &SimDevice::redSend},
        {0x2B, 2, &SimDevice::redRemove},     {0x32, 4, &SimDevice::pwmHzSet},
        {0x40, 1, &SimDevice::regGetAll},     {0x50, 2, &SimDevice::taskGetList},
        {0x51, 11, &SimDevice::taskAdd},      {0x52, 3, &SimDevice::taskSetState},
        {0x53, 1, &SimDevice::taskGetTime},   {0x54, 5, &SimDevice::taskSetTime},
        {0x60, 17, &SimDevice::nameSet},      {0x61, 3, &SimDevice::nameGet},
        {0x63, 1, &SimDevice::nameGetAll},    {0x72, 5, &SimDevice::sysSetIO},
        {0x73, 13, &SimDevice::sysSetPassword}, {0x74, 17, &SimDevice::sysSetName},
        {0x75, 1, &SimDevice::sysGetName},    {0x7A, 1, &SimDevice::sysSave},
        {0x7E, 1, &SimDevice::sysGetIO},      {0x70, 1, &SimDevice::sysGetInfo},
    };
    const auto found = std::find_if(std::begin(requests), std::end(requests),
                                    [code](const Request &r) { return r.code == code; });
    return found == std::end(requests) ? nullptr : found;
}

QList<QByteArray> SimDevice::handleRequest(QByteArrayView payload)
{
    // An empty payload gets no reply at all, not even an incompatible one.
    if (payload.isEmpty())
        return {};
    // Emitted before the lookup, so rejected requests are reported too.
    emit requestReceived(payload.toByteArray());
    const quint8 code = quint8(payload[0]);
    const Request *request = findRequest(code);
    // The length must match exactly: a 3-byte 0x01 request is incompatible.
    if (request == nullptr || payload.size() != request->length)
        return {incompatible(code)};
    // Each accepted request gives one reply; the list lets callers handle no reply and one reply
    // the same way.
    return {(this->*request->handler)(payload)};
}

bool SimDevice::acceptsPassword(QByteArrayView line) const
{
    // Compared byte for byte with the current password, which sysSetPassword can change.
    return line == QByteArrayView(m_password);
}

QByteArray SimDevice::searchReply() const
{
    SearchReply rcd;
    rcd.header = {0xFF, quint8(SearchReply::Size), 0x01};
    rcd.deviceType = m_config.type;
    rcd.deviceId = m_config.ctrlByte;
    const quint32 ip = m_config.address.toIPv4Address();
    rcd.ipv4 = {quint8(ip >> 24), quint8(ip >> 16), quint8(ip >> 8), quint8(ip)};
    rcd.mac = m_config.mac;
    rcd.firmwareVersion = {1, 0};
    rcd.hardwareVersion = {1, 0};
    std::copy_n(m_nameBytes.cbegin(), NameFieldLen, rcd.name.begin());
    QByteArray bytes = rcd.toBytes();
    // The last byte is replaced by the checksum of all bytes before it.
    bytes.back() = char(Wire::checksumOf(QByteArrayView(bytes).first(SearchReply::Size - 1)));
    return bytes;
}

QByteArray SimDevice::handleRouterRequest(QByteArrayView payload)
{
    constexpr quint8 ListRequest = 0x01, JoinRequest = 0x02;
    // Devices without the router-join bit, and empty payloads, get no reply.
    if ((m_config.ctrlByte & CanJoinRouter) == 0 || payload.isEmpty())
        return {};
    if (quint8(payload[0]) == ListRequest && payload.size() == 1) {
        // 81 00, then for each access point its SSID, a zero byte, its quality byte and CR LF.
        QByteArray list = bytes({ListRequest | ReplyBit, 0x00});
        for (const SimAccessPoint &ap : m_config.accessPoints)
            list += ap.ssid + bytes({0x00, ap.quality, '\r', '\n'});
        return list;
    }
    // A join needs 02 00 and at least two more bytes.
    if (quint8(payload[0]) != JoinRequest || payload.size() < 4 || payload[1] != '\0')
        return {};
    // 02 00, SSID, CR LF, password
    const QByteArray data = payload.sliced(2).toByteArray();
    // Only the first CR LF splits the data, so the password may itself hold CR LF.
    const qsizetype lineEnd = data.indexOf("\r\n");
    if (lineEnd < 0)
        return {};
    const QByteArray ssid = data.left(lineEnd);
    const QByteArray password = data.mid(lineEnd + 2);
    const auto ap = std::find_if(m_config.accessPoints.cbegin(), m_config.accessPoints.cend(),
                                 [&](const SimAccessPoint &a) { return a.ssid == ssid; });
    const bool found = ap != m_config.accessPoints.cend();
    // The reply is 82, found, joined: an unknown SSID gives 82 00 00, a wrong password 82 01 00, a
    // join 82 01 01; only a join remembers the SSID.
    const bool joined = found && ap->password == password;
    if (joined)
        m_joinedSsid = ssid;
    return bytes({JoinRequest | ReplyBit, quint8(found), quint8(joined)});
}

// ---- state ----

QString SimDevice::name() const
{
    return Wire::textFromField(m_nameBytes);
}

ChannelNames SimDevice::names(ChannelKind kind) const
{
    ChannelNames out;
    for (int i = 0; i < m_names[kind].size(); ++i)
        out.append(Wire::decodeChannelName(nameRecord(kind, i)));
    return out;
}

QDateTime SimDevice::clock() const
{
    return Wire::decodeTime(clockSeconds());
}

quint32 SimDevice::clockSeconds() const
{
    // The base plus whole seconds since it was set; taskSetTime resets both together.
    return m_clockBase + quint32(m_clockSince.elapsed() / 1000);
}

void SimDevice::setInput(int index, bool on)
{
    // Out-of-range indexes and unchanged values send no report.
    if (index < 0 || index >= m_inputs.size() || m_inputs[index] == on)
        return;
    m_inputs[index] = on;
    // Each real change pushes a 0x94 input report.
    emit report(inputsReply());
}

void SimDevice::setRegister(int index, float value)
{
    if (index >= 0 && index < m_registers.size())
        m_registers[index] = value;
}

void SimDevice::step()
{
    if (!m_inputs.isEmpty()) {
        // Inputs flip in turn: with four inputs the steps flip 0, 1, 2, 3, 0 and so on.
        const int index = m_nextInputToFlip++ % int(m_inputs.size());
        setInput(index, !m_inputs[index]);
    }
    // Register i rises by 0.1 (i + 1) a step and wraps below 100: 99.95 plus 0.1 gives 0.05.
    for (int i = 0; i < m_registers.size(); ++i)
        m_registers[i] = std::fmod(m_registers[i] + 0.1f * float(i + 1), 100.0f);
}

void SimDevice::runDueTasks()
{
    const quint32 seconds = clockSeconds();
    const qint64 minute = seconds / 60;
    // A clock minute already handled is skipped, so a matching task runs once per minute despite
    // the one-second tick.
    if (minute == m_lastTaskMinute)
        return;
    m_lastTaskMinute = minute;
    const QDateTime now = Wire::decodeTime(seconds);
    // Iterates a copy because a task's command can delete entries from m_tasks.
    const TimedTasks tasks = m_tasks; // a command may change the list (52 deletes)
    for (const TimedTask &task : tasks) {
        if (!task.enabled || !isDue(task, now))
            continue;
        // The four stored bytes hold a request padded with zeros.
        const Request *request = findRequest(quint8(task.command[0]));
        // A task whose code is unknown or needs more bytes than it stores is skipped.
        if (request == nullptr || request->length > task.command.size())
            continue;
        // Only the request's own length is passed, dropping the zero padding; going through
        // handleRequest also emits requestReceived.
        const QList<QByteArray> replies = handleRequest(task.command.first(request->length));
        for (const QByteArray &reply : replies) {
            // Incompatible replies are dropped, not reported.
            if (quint8(reply[0]) != Incompatible)
                emit report(reply);
        }
    }
}

bool SimDevice::isDue(const TimedTask &task, const QDateTime &now)
{
    const QDateTime &start = task.startTime;
    // A task is due from the start of its start minute: a start at 08:30:45 counts from 08:30:00.
    if (now < start.addSecs(-start.time().second()))
        return false;
    const QTime at = start.time(), time = now.time();
    const bool sameMinute = at.minute() == time.minute();
    const bool sameClock = sameMinute && at.hour() == time.hour();
    switch (task.repeat) {
    case TaskRepeat::Once:
        return sameClock && start.date() == now.date();
    case TaskRepeat::EveryMinute:
        return true;
    case TaskRepeat::Hourly:
        return sameMinute;
    case TaskRepeat::Daily:
        // dayOfWeek runs 1 for Monday to 7 for Sunday; % 7 turns Sunday into 0, matching a list
        // that starts on Sunday.
        return sameClock && task.weekDays[now.date().dayOfWeek() % 7]; // day 0 is Sunday
    case TaskRepeat::Monthly:
        // Matches the day of month, so a start on the 31st does not fire in shorter months.
        return sameClock && start.date().day() == now.date().day();
    }
    return false;
}

int SimDevice::infraredCapacity() const
{
    // At most 254 slots, so a slot number never equals NoSlot.
    return std::clamp(m_config.infraredCapacity, 0, int(NoSlot) - 1);
}

int SimDevice::channelCount(ChannelKind kind) const
{
    return int(m_names[kind].size());
}

void SimDevice::resizeChannels(int outputs, int inputs, int pwm, int registers)
{
    m_outputs.resize(outputs);
    m_startupOutputs.resize(outputs);
    m_inputs.resize(inputs);
    // Shrinking drops channels from the end; growing keeps existing settings and adds PWM channels
    // at 0 duty and 1000 Hz.
    m_pwm.resize(std::min<qsizetype>(m_pwm.size(), pwm));
    while (m_pwm.size() < pwm)
        m_pwm.append(PwmSetting{0, DefaultPwmHz});
    m_registers.resize(std::min<qsizetype>(m_registers.size(), registers));
    // New registers take their default value by index.
    while (m_registers.size() < registers)
        m_registers.append(defaultRegister(int(m_registers.size())));
    resizeNames(ChannelOutput, outputs);
    resizeNames(ChannelInput, inputs);
    resizeNames(ChannelPwm, pwm);
    resizeNames(ChannelRegister, registers);
}

void SimDevice::resizeNames(ChannelKind kind, int count)
{
    QList<QByteArray> &records = m_names[kind];
    // Growing from 2 to 4 outputs adds "Output 3" and "Output 4"; shrinking drops names from the
    // end.
    records.resize(std::min<qsizetype>(records.size(), count));
    while (records.size() < count)
        records.append(Wire::encodeChannelName({0, 0, defaultName(kind, int(records.size()) + 1)}));
}

QByteArray SimDevice::nameRecord(ChannelKind kind, int index) const
{
    QByteArray record = m_names[kind].at(index);
    if (kind == ChannelInfrared) // bit 0 of the spare byte tells whether the slot holds a code
        record[1] = char((quint8(record[1]) & ~1) | (m_studied.at(index) ? 1 : 0));
    return record;
}

// ---- replies ----

QByteArray SimDevice::incompatible(quint8 code)
{
    return bytes({Incompatible, code});
}

QByteArray SimDevice::reply(quint8 code, QByteArrayView fields)
{
    return QByteArray(1, char(code | ReplyBit)) + fields.toByteArray();
}

QByteArray SimDevice::inputsReply() const
{
    return reply(0x14, Wire::encodeBits(m_inputs));
}

QByteArray SimDevice::ioCounts(quint8 code) const
{
    // Callers pass a code with the reply bit already set; each count is sent as one byte.
    return bytes({code, quint8(m_outputs.size()), quint8(m_inputs.size()), quint8(m_pwm.size()),
                     quint8(m_registers.size()), quint8(m_studied.size())});
}

QByteArray SimDevice::outSet(QByteArrayView r)
{
    const quint8 code = quint8(r[0]), n = quint8(r[1]);
    if (!inRange(n, int(m_outputs.size())))
        return incompatible(code);
    bool &output = m_outputs[n - 1];
    // 01 turns output n off, 02 on, 03 toggles it; output n is stored at index n - 1 and the reply
    // echoes n and the new state.
    output = code == 0x02 || (code == 0x03 && !output);
    return reply(code, bytes({n, quint8(output)}));
}

QByteArray SimDevice::outSetAll(QByteArrayView r)
{
    const quint8 code = quint8(r[0]);
    const bool on = code == 0x05;
    // 04 turns every output off, 05 every output on.
    m_outputs.fill(on);
    return reply(code, bytes({quint8(on)}));
}

QByteArray SimDevice::outGetAll(QByteArrayView r)
{
    return reply(quint8(r[0]), Wire::encodeBits(m_outputs));
}

QByteArray SimDevice::inGetAll(QByteArrayView)
{
    return inputsReply();
}

QByteArray SimDevice::pwmDutySet(QByteArrayView r)
{
    const quint8 n = quint8(r[1]), duty = quint8(r[2]);
    if (!inRange(n, int(m_pwm.size())))
        return incompatible(quint8(r[0]));
    m_pwm[n - 1].duty = duty;
    return reply(quint8(r[0]), bytes({n, duty}));
}

QByteArray SimDevice::pwmGetAll(QByteArrayView r)
{
    QByteArray fields;
    for (const PwmSetting &pwm : std::as_const(m_pwm)) {
        fields.append(char(pwm.duty));
        // For each channel: the duty byte, then the frequency as two big-endian bytes.
        Wire::appendBigEndian16(fields, pwm.frequencyHz);
    }
    return reply(quint8(r[0]), fields);
}

QByteArray SimDevice::pwmHzSet(QByteArrayView r)
{
    const quint8 n = quint8(r[1]);
    if (!inRange(n, int(m_pwm.size())))
        return incompatible(quint8(r[0]));
    // The frequency is bytes 2 and 3, big-endian; the reply echoes the channel number and
    // frequency.
    m_pwm[n - 1].frequencyHz = Wire::readBigEndian16(r, 2);
    return reply(quint8(r[0]), r.sliced(1));
}

QByteArray SimDevice::redCreate(QByteArrayView r)
{
    // A full list answers FF; otherwise the reply is the new slot's number, the new count: two
    // slots grow to a third, numbered 3.
    if (m_studied.size() >= infraredCapacity())
        return reply(quint8(r[0]), bytes({NoSlot}));
    m_studied.append(false);
    resizeNames(ChannelInfrared, int(m_studied.size()));
    return reply(quint8(r[0]), bytes({quint8(m_studied.size())}));
}

QByteArray SimDevice::redStudy(QByteArrayView r)
{
    const quint8 slot = quint8(r[1]), keys = quint8(r[2]);
    if (!inRange(slot, int(m_studied.size())) || keys < 1 || keys > 3)
        return reply(quint8(r[0]), bytes({slot, StudyFailed}));
    // The epoch is captured so a removal before the timer fires fails the study.
    const quint64 epoch = m_infraredEpoch;
    // A negative delay acts as 0.
    QTimer::singleShot(std::max(0, m_config.studyDelayMs), this,
                       [this, slot, epoch] { finishStudy(slot, epoch); });
    // The immediate reply only says the study started; the outcome comes later through report.
    return reply(quint8(r[0]), bytes({slot, StudyStarted}));
}

void SimDevice::finishStudy(quint8 slot, quint64 epoch)
{
    // A slot removed meanwhile (the numbers shifted) cannot finish learning.
    const bool stillThere = epoch == m_infraredEpoch && inRange(slot, int(m_studied.size()));
    if (stillThere)
        m_studied[slot - 1] = true;
    emit report(reply(0x29, bytes({slot, stillThere ? StudySucceeded : StudyFailed})));
}

QByteArray SimDevice::redSend(QByteArrayView r)
{
    const quint8 slot = quint8(r[1]);
    const bool sent = inRange(slot, int(m_studied.size())) && m_studied[slot - 1];
    return reply(quint8(r[0]), bytes({slot, quint8(sent)}));
}

QByteArray SimDevice::redRemove(QByteArrayView r)
{
    const quint8 slot = quint8(r[1]);
    if (!inRange(slot, int(m_studied.size())))
        return reply(quint8(r[0]), bytes({slot, 0}));
    // Later slots shift down one number, and the epoch bump fails every pending study, not only
    // the removed slot's.
    m_studied.removeAt(slot - 1);
    m_names[ChannelInfrared].removeAt(slot - 1);
    ++m_infraredEpoch;
    return reply(quint8(r[0]), bytes({slot, 1}));
}

QByteArray SimDevice::regGetAll(QByteArrayView r)
{
    QByteArray fields;
    for (float value : std::as_const(m_registers))
        Wire::appendBigEndian16(fields, Wire::encodeRegister(value));
    return reply(quint8(r[0]), fields);
}

QByteArray SimDevice::taskGetList(QByteArrayView r)
{
    // The tasks of one output: those whose command switches that output.
    const quint8 output = quint8(r[1]);
    QByteArray records;
    quint8 count = 0;
    for (const TimedTask &task : std::as_const(m_tasks)) {
        if (!switchesOutput(task, output))
            continue;
        records.append(char(task.id));
        records.append(Wire::encodeTaskBody(task));
        ++count;
    }
    return reply(quint8(r[0]), QByteArray(1, char(count)) + records);
}

QByteArray SimDevice::taskAdd(QByteArrayView r)
{
    const QByteArrayView body = r.sliced(1);
    // When full, the id byte is FF and the request body is echoed back.
    if (m_tasks.size() >= std::clamp(m_config.taskCapacity, 0, int(MaxTaskId)))
        return reply(quint8(r[0]), QByteArray(1, char(NoSlot)) + body.toByteArray());
    const quint8 id = freeTaskId();
    // The reply re-encodes the decoded task, so it shows what was stored rather than the raw
    // request.
    const TimedTask task = Wire::decodeTask(QByteArray(1, char(id)) + body.toByteArray());
    m_tasks.append(task);
    return reply(quint8(r[0]), QByteArray(1, char(id)) + Wire::encodeTaskBody(task));
}

quint8 SimDevice::freeTaskId() const
{
    // Returns the smallest id from 1 up that no task holds.
    for (quint8 id = 1; id <= MaxTaskId; ++id) {
        if (std::none_of(m_tasks.cbegin(), m_tasks.cend(),
                         [id](const TimedTask &t) { return t.id == id; }))
            return id;
    }
    return NoSlot;
}

QByteArray SimDevice::taskSetState(QByteArrayView r)
{
    enum : quint8 { StateOn = 1, StateOff = 2, StateDelete = 3 };
    const quint8 id = quint8(r[1]), state = quint8(r[2]);
    const auto task = std::find_if(m_tasks.begin(), m_tasks.end(),
                                   [id](const TimedTask &t) { return t.id == id; });
    // An unknown id or a state outside 1 to 3 answers the id and 0.
    if (task == m_tasks.end() || state < StateOn || state > StateDelete)
        return reply(quint8(r[0]), bytes({id, 0}));
    if (state == StateDelete)
        m_tasks.erase(task);
    else
        task->enabled = state == StateOn;
    return reply(quint8(r[0]), bytes({id, state}));
}

QByteArray SimDevice::taskGetTime(QByteArrayView r)
{
    QByteArray fields;
    Wire::appendBigEndian32(fields, clockSeconds());
    return reply(quint8(r[0]), fields);
}

QByteArray SimDevice::taskSetTime(QByteArrayView r)
{
    // The clock is set to the given seconds and counts on from now; the reply is 01 and the echoed
    // time.
    m_clockBase = Wire::readBigEndian32(r, 1);
    m_clockSince.restart();
    return reply(quint8(r[0]), QByteArray(1, '\x01') + r.sliced(1).toByteArray());
}

QByteArray SimDevice::nameSet(QByteArrayView r)
{
    const quint8 kind = quint8(r[1]), n = quint8(r[2]);
    // A kind past infrared or an out-of-range number is incompatible.
    if (kind > ChannelInfrared || !inRange(n, channelCount(ChannelKind(kind))))
        return incompatible(quint8(r[0]));
    // The bytes after kind and number are stored as the new record.
    m_names[kind][n - 1] = r.sliced(3).toByteArray();
    // Answers kind, number, then the stored record with the infrared study bit added.
    return reply(quint8(r[0]), r.first(3).sliced(1).toByteArray() + nameRecord(ChannelKind(kind), n - 1));
}

QByteArray SimDevice::nameGet(QByteArrayView r)
{
    const quint8 kind = quint8(r[1]), n = quint8(r[2]);
    if (kind > ChannelInfrared || !inRange(n, channelCount(ChannelKind(kind))))
        return incompatible(quint8(r[0]));
    return reply(quint8(r[0]), r.sliced(1).toByteArray() + nameRecord(ChannelKind(kind), n - 1));
}

QByteArray SimDevice::nameGetAll(QByteArrayView r)
{
    QByteArray records;
    // All outputs, then inputs, PWM, registers and infrared slots.
    for (ChannelKind kind : {ChannelOutput, ChannelInput, ChannelPwm, ChannelRegister, ChannelInfrared}) {
        for (int i = 0; i < channelCount(kind); ++i)
            records.append(nameRecord(kind, i));
    }
    return reply(quint8(r[0]), records);
}

QByteArray SimDevice::sysSetIO(QByteArrayView r)
{
    const quint8 code = quint8(r[0]);
    const auto counts = r.sliced(1);
    // Any count above MaxChannels, or a device without the IO-split bit, is incompatible.
    const bool tooMany = std::any_of(counts.begin(), counts.end(),
                                     [](char c) { return quint8(c) > MaxChannels; });
    if ((m_config.ctrlByte & CanSplitIO) == 0 || tooMany)
        return incompatible(code);
    // Surviving channels keep their state and names; added ones get defaults.
    resizeChannels(quint8(counts[0]), quint8(counts[1]), quint8(counts[2]), quint8(counts[3]));
    return ioCounts(code | ReplyBit);
}

QByteArray SimDevice::sysSetPassword(QByteArrayView r)
{
    const QByteArrayView oldField = r.sliced(1, PasswordFieldLen);
    // The new password is read up to its first zero byte.
    const QByteArray newPassword = untilZero(r.sliced(1 + PasswordFieldLen, PasswordFieldLen));
    // A device password has 1 to 6 characters; an empty one is refused.
    const bool ok = oldField == Wire::fixedField(m_password, PasswordFieldLen)
                    && !newPassword.isEmpty();
    if (ok)
        m_password = newPassword;
    return reply(quint8(r[0]), bytes({quint8(ok)}));
}

QByteArray SimDevice::sysSetName(QByteArrayView r)
{
    m_nameBytes = r.sliced(1).toByteArray(); // kept as sent, a cut character included
    // The reply echoes the stored bytes.
    return reply(quint8(r[0]), m_nameBytes);
}

QByteArray SimDevice::sysGetName(QByteArrayView r)
{
    return reply(quint8(r[0]), m_nameBytes);
}

// Features: IO split and WiFi as the capability byte says, LAN and timed tasks
// always; then the type and the versions of the search reply.
QByteArray SimDevice::sysGetInfo(QByteArrayView r)
{
    constexpr quint8 HasIOCount = 0x02, HasWifi = 0x04, HasLan = 0x08, HasTasks = 0x40;
    // Bits 0x02 and 0x04 come from the capability byte: the default 0x06 gives 0x4E.
    const quint8 features = quint8((m_config.ctrlByte & (HasIOCount | HasWifi)) | HasLan | HasTasks);
    // Then the type and the versions 1.0 and 1.0, as in the search reply.
    return reply(quint8(r[0]), bytes({features, m_config.type, 1, 0, 1, 0}));
}

QByteArray SimDevice::sysSave(QByteArrayView r)
{
    // The current outputs become the startup outputs; the reply is the code byte alone, 0xFA.
    m_startupOutputs = m_outputs;
    return reply(quint8(r[0]), {});
}

QByteArray SimDevice::sysGetIO(QByteArrayView r)
{
    // Answered as 0xFE with the five channel counts.
    return ioCounts(quint8(r[0]) | ReplyBit);
}
