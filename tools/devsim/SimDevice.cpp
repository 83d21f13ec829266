#include "SimDevice.h"

#include <algorithm>
#include <cmath>

using Wire::byteList;

namespace {

constexpr Byte Incompatible = 0xFF;
constexpr Byte ReplyBit = 0x80;
constexpr Byte NoSlot = 0xFF;
constexpr Word DefaultPwmHz = 1000;
constexpr qsizetype NameFieldLen = 16;
constexpr qsizetype PasswordFieldLen = 6;

// Capability bits of the control byte.
constexpr Byte CanSplitIO = 0x02, CanJoinRouter = 0x04;
// Infrared study states as the client reads them.
constexpr Byte StudyStarted = 0, StudySucceeded = 1, StudyFailed = 2;

QString defaultName(TIOTYPE kind, int number)
{
    static const char *const labels[] = {"Output", "Input", "PWM", "Register", "IR"};
    return QLatin1String(labels[kind]) + u' ' + QString::number(number);
}

float defaultRegister(int index)
{
    return 20.0f + 1.5f * float(index);
}

// A task's command is Out_Set_OFF/ON/NOT of one output: code 1, 2 or 3, then N.
bool switchesOutput(const TTaskRcd &task, Byte output)
{
    const Byte code = task.CMD.size() >= 2 ? Byte(task.CMD[0]) : 0;
    return code >= 0x01 && code <= 0x03 && Byte(task.CMD[1]) == output;
}

QByteArray untilZero(QByteArrayView field)
{
    const qsizetype end = field.indexOf('\0');
    return field.first(end < 0 ? field.size() : end).toByteArray();
}

} // namespace

SimDevice::SimDevice(const SimDeviceConfig &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_nameBytes(Wire::fixedField(StrToUTF8Bytes(config.name), NameFieldLen))
    , m_password(DevPasswordBytes(config.password))
    , m_clockBase(Wire::encodeTime(QDateTime::currentDateTime()))
{
    const auto clampCount = [](int n) { return std::clamp(n, 0, MaxChannels); };
    resizeChannels(clampCount(config.outputs), clampCount(config.inputs), clampCount(config.pwm),
                   clampCount(config.registers));
    const int slotCount = std::clamp(config.infrared, 0, infraredCapacity());
    m_studied = TBools(slotCount, false);
    resizeNames(IO_Red, slotCount);
    m_clockSince.start();

    connect(&m_taskTimer, &QTimer::timeout, this, &SimDevice::runDueTasks);
    m_taskTimer.start(1000);
    if (config.changeIntervalMs > 0) {
        connect(&m_changeTimer, &QTimer::timeout, this, &SimDevice::step);
        m_changeTimer.start(config.changeIntervalMs);
    }
}

const SimDevice::Request *SimDevice::findRequest(Byte code)
{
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
        {0x7E, 1, &SimDevice::sysGetIO},
    };
    const auto found = std::find_if(std::begin(requests), std::end(requests),
                                    [code](const Request &r) { return r.code == code; });
    return found == std::end(requests) ? nullptr : found;
}

QList<QByteArray> SimDevice::handleRequest(QByteArrayView payload)
{
    if (payload.isEmpty())
        return {};
    emit requestReceived(payload.toByteArray());
    const Byte code = Byte(payload[0]);
    const Request *request = findRequest(code);
    if (request == nullptr || payload.size() != request->length)
        return {incompatible(code)};
    return {(this->*request->handler)(payload)};
}

bool SimDevice::acceptsPassword(QByteArrayView line) const
{
    return line == QByteArrayView(m_password);
}

QByteArray SimDevice::searchReply() const
{
    TUDPRcvRcd rcd;
    rcd.Head = {0xFF, Byte(TUDPRcvRcd::Size), 0x01};
    rcd.DevType = m_config.type;
    rcd.DevID = m_config.ctrlByte;
    const quint32 ip = m_config.address.toIPv4Address();
    rcd.DevIP = {Byte(ip >> 24), Byte(ip >> 16), Byte(ip >> 8), Byte(ip)};
    rcd.DevMAC = m_config.mac;
    rcd.SoftVer = {1, 0};
    rcd.HardVer = {1, 0};
    std::copy_n(m_nameBytes.cbegin(), NameFieldLen, rcd.DevName.begin());
    QByteArray bytes = rcd.toBytes();
    bytes.back() = char(CheckSumOf(QByteArrayView(bytes).first(TUDPRcvRcd::Size - 1)));
    return bytes;
}

QByteArray SimDevice::handleRouterRequest(QByteArrayView payload)
{
    constexpr Byte ListRequest = 0x01, JoinRequest = 0x02;
    if ((m_config.ctrlByte & CanJoinRouter) == 0 || payload.isEmpty())
        return {};
    if (Byte(payload[0]) == ListRequest && payload.size() == 1) {
        QByteArray list = byteList({ListRequest | ReplyBit, 0x00});
        for (const SimAccessPoint &ap : m_config.accessPoints)
            list += ap.ssid + byteList({0x00, ap.quality, '\r', '\n'});
        return list;
    }
    if (Byte(payload[0]) != JoinRequest || payload.size() < 4 || payload[1] != '\0')
        return {};
    // 02 00, SSID, CR LF, password
    const QByteArray data = payload.sliced(2).toByteArray();
    const qsizetype lineEnd = data.indexOf("\r\n");
    if (lineEnd < 0)
        return {};
    const QByteArray ssid = data.left(lineEnd);
    const QByteArray password = data.mid(lineEnd + 2);
    const auto ap = std::find_if(m_config.accessPoints.cbegin(), m_config.accessPoints.cend(),
                                 [&](const SimAccessPoint &a) { return a.ssid == ssid; });
    const bool found = ap != m_config.accessPoints.cend();
    const bool joined = found && ap->password == password;
    if (joined)
        m_joinedSsid = ssid;
    return byteList({JoinRequest | ReplyBit, Byte(found), Byte(joined)});
}

// ---- state ----

QString SimDevice::name() const
{
    return UTF8BufToStr(m_nameBytes);
}

TIONames SimDevice::names(TIOTYPE kind) const
{
    TIONames out;
    for (int i = 0; i < m_names[kind].size(); ++i)
        out.append(Wire::decodeName(nameRecord(kind, i)));
    return out;
}

QDateTime SimDevice::clock() const
{
    return Wire::decodeTime(clockSeconds());
}

quint32 SimDevice::clockSeconds() const
{
    return m_clockBase + quint32(m_clockSince.elapsed() / 1000);
}

void SimDevice::setInput(int index, bool on)
{
    if (index < 0 || index >= m_inputs.size() || m_inputs[index] == on)
        return;
    m_inputs[index] = on;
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
        const int index = m_nextInputToFlip++ % int(m_inputs.size());
        setInput(index, !m_inputs[index]);
    }
    for (int i = 0; i < m_registers.size(); ++i)
        m_registers[i] = std::fmod(m_registers[i] + 0.1f * float(i + 1), 100.0f);
}

void SimDevice::runDueTasks()
{
    const quint32 seconds = clockSeconds();
    const qint64 minute = seconds / 60;
    if (minute == m_lastTaskMinute)
        return;
    m_lastTaskMinute = minute;
    const QDateTime now = Wire::decodeTime(seconds);
    const TTaskRcds tasks = m_tasks; // a command may change the list (52 deletes)
    for (const TTaskRcd &task : tasks) {
        if (!task.Enable || !isDue(task, now))
            continue;
        // The four stored bytes hold a request padded with zeros.
        const Request *request = findRequest(Byte(task.CMD[0]));
        if (request == nullptr || request->length > task.CMD.size())
            continue;
        const QList<QByteArray> replies = handleRequest(task.CMD.first(request->length));
        for (const QByteArray &reply : replies) {
            if (Byte(reply[0]) != Incompatible)
                emit report(reply);
        }
    }
}

bool SimDevice::isDue(const TTaskRcd &task, const QDateTime &now)
{
    const QDateTime &start = task.StartTime;
    if (now < start.addSecs(-start.time().second()))
        return false;
    const QTime at = start.time(), time = now.time();
    const bool sameMinute = at.minute() == time.minute();
    const bool sameClock = sameMinute && at.hour() == time.hour();
    switch (task.LoopStyle) {
    case TASK_LOOP_ONE:
        return sameClock && start.date() == now.date();
    case TASK_LOOP_MIN:
        return true;
    case TASK_LOOP_HR:
        return sameMinute;
    case TASK_LOOP_DAY:
        return sameClock && task.Week[now.date().dayOfWeek() % 7]; // day 0 is Sunday
    case TASK_LOOP_MON:
        return sameClock && start.date().day() == now.date().day();
    }
    return false;
}

int SimDevice::infraredCapacity() const
{
    return std::clamp(m_config.infraredCapacity, 0, int(NoSlot) - 1);
}

int SimDevice::channelCount(TIOTYPE kind) const
{
    return int(m_names[kind].size());
}

void SimDevice::resizeChannels(int outputs, int inputs, int pwm, int registers)
{
    m_outputs.resize(outputs);
    m_startupOutputs.resize(outputs);
    m_inputs.resize(inputs);
    m_pwm.resize(std::min<qsizetype>(m_pwm.size(), pwm));
    while (m_pwm.size() < pwm)
        m_pwm.append(TPWM{0, DefaultPwmHz});
    m_registers.resize(std::min<qsizetype>(m_registers.size(), registers));
    while (m_registers.size() < registers)
        m_registers.append(defaultRegister(int(m_registers.size())));
    resizeNames(IO_OUT, outputs);
    resizeNames(IO_IN, inputs);
    resizeNames(IO_PWM, pwm);
    resizeNames(IO_REG, registers);
}

void SimDevice::resizeNames(TIOTYPE kind, int count)
{
    QList<QByteArray> &records = m_names[kind];
    records.resize(std::min<qsizetype>(records.size(), count));
    while (records.size() < count)
        records.append(Wire::encodeName({0, 0, defaultName(kind, int(records.size()) + 1)}));
}

QByteArray SimDevice::nameRecord(TIOTYPE kind, int index) const
{
    QByteArray record = m_names[kind].at(index);
    if (kind == IO_Red) // bit 0 of the spare byte tells whether the slot holds a code
        record[1] = char((Byte(record[1]) & ~1) | (m_studied.at(index) ? 1 : 0));
    return record;
}

// ---- replies ----

QByteArray SimDevice::incompatible(Byte code)
{
    return byteList({Incompatible, code});
}

QByteArray SimDevice::reply(Byte code, QByteArrayView fields)
{
    return QByteArray(1, char(code | ReplyBit)) + fields.toByteArray();
}

QByteArray SimDevice::inputsReply() const
{
    return reply(0x14, Wire::encodeBits(m_inputs));
}

QByteArray SimDevice::ioCounts(Byte code) const
{
    return byteList({code, Byte(m_outputs.size()), Byte(m_inputs.size()), Byte(m_pwm.size()),
                     Byte(m_registers.size()), Byte(m_studied.size())});
}

QByteArray SimDevice::outSet(QByteArrayView r)
{
    const Byte code = Byte(r[0]), n = Byte(r[1]);
    if (!inRange(n, int(m_outputs.size())))
        return incompatible(code);
    bool &output = m_outputs[n - 1];
    output = code == 0x02 || (code == 0x03 && !output);
    return reply(code, byteList({n, Byte(output)}));
}

QByteArray SimDevice::outSetAll(QByteArrayView r)
{
    const Byte code = Byte(r[0]);
    const bool on = code == 0x05;
    m_outputs.fill(on);
    return reply(code, byteList({Byte(on)}));
}

QByteArray SimDevice::outGetAll(QByteArrayView r)
{
    return reply(Byte(r[0]), Wire::encodeBits(m_outputs));
}

QByteArray SimDevice::inGetAll(QByteArrayView)
{
    return inputsReply();
}

QByteArray SimDevice::pwmDutySet(QByteArrayView r)
{
    const Byte n = Byte(r[1]), duty = Byte(r[2]);
    if (!inRange(n, int(m_pwm.size())))
        return incompatible(Byte(r[0]));
    m_pwm[n - 1].Duty = duty;
    return reply(Byte(r[0]), byteList({n, duty}));
}

QByteArray SimDevice::pwmGetAll(QByteArrayView r)
{
    QByteArray fields;
    for (const TPWM &pwm : std::as_const(m_pwm)) {
        fields.append(char(pwm.Duty));
        Wire::appendBE16(fields, pwm.HZ);
    }
    return reply(Byte(r[0]), fields);
}

QByteArray SimDevice::pwmHzSet(QByteArrayView r)
{
    const Byte n = Byte(r[1]);
    if (!inRange(n, int(m_pwm.size())))
        return incompatible(Byte(r[0]));
    m_pwm[n - 1].HZ = Wire::readBE16(r, 2);
    return reply(Byte(r[0]), r.sliced(1));
}

QByteArray SimDevice::redCreate(QByteArrayView r)
{
    if (m_studied.size() >= infraredCapacity())
        return reply(Byte(r[0]), byteList({NoSlot}));
    m_studied.append(false);
    resizeNames(IO_Red, int(m_studied.size()));
    return reply(Byte(r[0]), byteList({Byte(m_studied.size())}));
}

QByteArray SimDevice::redStudy(QByteArrayView r)
{
    const Byte slot = Byte(r[1]), keys = Byte(r[2]);
    if (!inRange(slot, int(m_studied.size())) || keys < 1 || keys > 3)
        return reply(Byte(r[0]), byteList({slot, StudyFailed}));
    const quint64 epoch = m_infraredEpoch;
    QTimer::singleShot(std::max(0, m_config.studyDelayMs), this,
                       [this, slot, epoch] { finishStudy(slot, epoch); });
    return reply(Byte(r[0]), byteList({slot, StudyStarted}));
}

void SimDevice::finishStudy(Byte slot, quint64 epoch)
{
    // A slot removed meanwhile (the numbers shifted) cannot finish learning.
    const bool stillThere = epoch == m_infraredEpoch && inRange(slot, int(m_studied.size()));
    if (stillThere)
        m_studied[slot - 1] = true;
    emit report(reply(0x29, byteList({slot, stillThere ? StudySucceeded : StudyFailed})));
}

QByteArray SimDevice::redSend(QByteArrayView r)
{
    const Byte slot = Byte(r[1]);
    const bool sent = inRange(slot, int(m_studied.size())) && m_studied[slot - 1];
    return reply(Byte(r[0]), byteList({slot, Byte(sent)}));
}

QByteArray SimDevice::redRemove(QByteArrayView r)
{
    const Byte slot = Byte(r[1]);
    if (!inRange(slot, int(m_studied.size())))
        return reply(Byte(r[0]), byteList({slot, 0}));
    m_studied.removeAt(slot - 1);
    m_names[IO_Red].removeAt(slot - 1);
    ++m_infraredEpoch;
    return reply(Byte(r[0]), byteList({slot, 1}));
}

QByteArray SimDevice::regGetAll(QByteArrayView r)
{
    QByteArray fields;
    for (float value : std::as_const(m_registers))
        Wire::appendBE16(fields, Wire::encodeRegister(value));
    return reply(Byte(r[0]), fields);
}

QByteArray SimDevice::taskGetList(QByteArrayView r)
{
    // The tasks of one output: those whose command switches that output.
    const Byte output = Byte(r[1]);
    QByteArray records;
    Byte count = 0;
    for (const TTaskRcd &task : std::as_const(m_tasks)) {
        if (!switchesOutput(task, output))
            continue;
        records.append(char(task.ID));
        records.append(Wire::encodeTaskBody(task));
        ++count;
    }
    return reply(Byte(r[0]), QByteArray(1, char(count)) + records);
}

QByteArray SimDevice::taskAdd(QByteArrayView r)
{
    const QByteArrayView body = r.sliced(1);
    if (m_tasks.size() >= std::clamp(m_config.taskCapacity, 0, int(MaxTaskId)))
        return reply(Byte(r[0]), QByteArray(1, char(NoSlot)) + body.toByteArray());
    const Byte id = freeTaskId();
    const TTaskRcd task = Wire::decodeTask(QByteArray(1, char(id)) + body.toByteArray());
    m_tasks.append(task);
    return reply(Byte(r[0]), QByteArray(1, char(id)) + Wire::encodeTaskBody(task));
}

Byte SimDevice::freeTaskId() const
{
    for (Byte id = 1; id <= MaxTaskId; ++id) {
        if (std::none_of(m_tasks.cbegin(), m_tasks.cend(),
                         [id](const TTaskRcd &t) { return t.ID == id; }))
            return id;
    }
    return NoSlot;
}

QByteArray SimDevice::taskSetState(QByteArrayView r)
{
    enum : Byte { StateOn = 1, StateOff = 2, StateDelete = 3 };
    const Byte id = Byte(r[1]), state = Byte(r[2]);
    const auto task = std::find_if(m_tasks.begin(), m_tasks.end(),
                                   [id](const TTaskRcd &t) { return t.ID == id; });
    if (task == m_tasks.end() || state < StateOn || state > StateDelete)
        return reply(Byte(r[0]), byteList({id, 0}));
    if (state == StateDelete)
        m_tasks.erase(task);
    else
        task->Enable = state == StateOn;
    return reply(Byte(r[0]), byteList({id, state}));
}

QByteArray SimDevice::taskGetTime(QByteArrayView r)
{
    QByteArray fields;
    Wire::appendBE32(fields, clockSeconds());
    return reply(Byte(r[0]), fields);
}

QByteArray SimDevice::taskSetTime(QByteArrayView r)
{
    m_clockBase = Wire::readBE32(r, 1);
    m_clockSince.restart();
    return reply(Byte(r[0]), QByteArray(1, '\x01') + r.sliced(1).toByteArray());
}

QByteArray SimDevice::nameSet(QByteArrayView r)
{
    const Byte kind = Byte(r[1]), n = Byte(r[2]);
    if (kind > IO_Red || !inRange(n, channelCount(TIOTYPE(kind))))
        return incompatible(Byte(r[0]));
    m_names[kind][n - 1] = r.sliced(3).toByteArray();
    return reply(Byte(r[0]), r.first(3).sliced(1).toByteArray() + nameRecord(TIOTYPE(kind), n - 1));
}

QByteArray SimDevice::nameGet(QByteArrayView r)
{
    const Byte kind = Byte(r[1]), n = Byte(r[2]);
    if (kind > IO_Red || !inRange(n, channelCount(TIOTYPE(kind))))
        return incompatible(Byte(r[0]));
    return reply(Byte(r[0]), r.sliced(1).toByteArray() + nameRecord(TIOTYPE(kind), n - 1));
}

QByteArray SimDevice::nameGetAll(QByteArrayView r)
{
    QByteArray records;
    for (TIOTYPE kind : {IO_OUT, IO_IN, IO_PWM, IO_REG, IO_Red}) {
        for (int i = 0; i < channelCount(kind); ++i)
            records.append(nameRecord(kind, i));
    }
    return reply(Byte(r[0]), records);
}

QByteArray SimDevice::sysSetIO(QByteArrayView r)
{
    const Byte code = Byte(r[0]);
    const auto counts = r.sliced(1);
    const bool tooMany = std::any_of(counts.begin(), counts.end(),
                                     [](char c) { return Byte(c) > MaxChannels; });
    if ((m_config.ctrlByte & CanSplitIO) == 0 || tooMany)
        return incompatible(code);
    resizeChannels(Byte(counts[0]), Byte(counts[1]), Byte(counts[2]), Byte(counts[3]));
    return ioCounts(code | ReplyBit);
}

QByteArray SimDevice::sysSetPassword(QByteArrayView r)
{
    const QByteArrayView oldField = r.sliced(1, PasswordFieldLen);
    const QByteArray newPassword = untilZero(r.sliced(1 + PasswordFieldLen, PasswordFieldLen));
    // A device password has 1 to 6 characters; an empty one is refused.
    const bool ok = oldField == Wire::fixedField(m_password, PasswordFieldLen)
                    && !newPassword.isEmpty();
    if (ok)
        m_password = newPassword;
    return reply(Byte(r[0]), byteList({Byte(ok)}));
}

QByteArray SimDevice::sysSetName(QByteArrayView r)
{
    m_nameBytes = r.sliced(1).toByteArray(); // kept as sent, a cut character included
    return reply(Byte(r[0]), m_nameBytes);
}

QByteArray SimDevice::sysGetName(QByteArrayView r)
{
    return reply(Byte(r[0]), m_nameBytes);
}

QByteArray SimDevice::sysSave(QByteArrayView r)
{
    m_startupOutputs = m_outputs;
    return reply(Byte(r[0]), {});
}

QByteArray SimDevice::sysGetIO(QByteArrayView r)
{
    return ioCounts(Byte(r[0]) | ReplyBit);
}
