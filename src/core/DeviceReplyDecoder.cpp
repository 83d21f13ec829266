/*
 * Turns one reply payload (frame already removed) into at most one typed signal. decode() picks a
 * group decoder from the high nibble of the first byte, and each group checks the exact code and
 * length before it emits. The three static readers (inputStates, pwmSettings, registerValues)
 * share their parsing with the 94, A4/A5 and C0 branches, so both paths apply the same length
 * rules. The unnamed helpers do the list slicing and version text for the member decoders.
 */
#include "DeviceReplyDecoder.h"

#include "Wire.h"

namespace {

// Reads a byte as unsigned so that codes such as 0xA4 compare as 164 rather than as a negative
// char. There is no bounds check, so each caller tests the payload length first.
quint8 at(QByteArrayView buf, qsizetype i)
{
    return quint8(buf[i]);
}

RegisterValues decodeRegisters(QByteArrayView bytes)
{
    RegisterValues regs;
    // An odd trailing byte is dropped: 5 bytes give 2 registers, and byte 4 is ignored.
    regs.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        regs.append(Wire::decodeRegister(Wire::readBigEndian16(bytes, i)));
    return regs;
}

ChannelNames decodeNames(QByteArrayView bytes)
{
    ChannelNames names;
    names.reserve(bytes.size() / Wire::ChannelNameSize);
    // A partial name record at the end is ignored rather than padded.
    for (qsizetype i = 0; i + Wire::ChannelNameSize <= bytes.size(); i += Wire::ChannelNameSize)
        names.append(Wire::decodeChannelName(bytes.sliced(i, Wire::ChannelNameSize)));
    return names;
}

QString versionText(quint8 major, quint8 minor)
{
    // Gives major.minor as decimal text, so bytes 1 and 12 give "1.12".
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

} // namespace

bool DeviceReplyDecoder::decode(QByteArrayView payload)
{
    // Reply codes have bit 7 set. Every reply code handled here is the matching request code with
    // that bit added, for example readInputs 0x14 gives reply 0x94.
    if (payload.isEmpty() || (at(payload, 0) & 0x80) == 0)
        return false;
    // The high nibble picks the group. 0xF0 and any other top nibble go to decodeSystem, which
    // rejects codes it does not list.
    switch (at(payload, 0) & 0xF0) {
    case 0x80:
    case 0x90:
        return decodeOutputs(payload);
    case 0xA0:
    case 0xB0:
        return DeviceReplyDecoder::decodePwmAndInfrared(payload);
    case 0xC0:
        // This calls the bool member decodeRegisters. The list helper in the unnamed namespace is
        // reached only as ::decodeRegisters.
        return decodeRegisters(payload);
    case 0xD0:
        return decodeTasks(payload);
    case 0xE0:
        return decodeNames(payload);
    default:
        return decodeSystem(payload);
    }
}

std::optional<BitList> DeviceReplyDecoder::inputStates(QByteArrayView payload)
{
    // At least one state byte must follow the code.
    if (payload.size() < 2 || at(payload, 0) != 0x94)
        return std::nullopt;
    return Wire::decodeBits(payload.sliced(1));
}

std::optional<PwmSettings> DeviceReplyDecoder::pwmSettings(QByteArrayView payload)
{
    const qsizetype len = payload.size();
    // At least one whole 3-byte record is needed: a duty byte, then a big-endian frequency.
    if (len < 4 || (at(payload, 0) != 0xA4 && at(payload, 0) != 0xA5))
        return std::nullopt;
    PwmSettings settings;
    settings.reserve((len - 1) / 3);
    // Records start at 1, 4, 7 and so on. A 7-byte payload gives 2 settings, and a trailing
    // partial record is dropped.
    for (qsizetype i = 1; i + 3 <= len; i += 3)
        settings.append({at(payload, i), Wire::readBigEndian16(payload, i + 1)});
    return settings;
}

std::optional<RegisterValues> DeviceReplyDecoder::registerValues(QByteArrayView payload)
{
    // At least one 2-byte register must follow the code.
    if (payload.size() < 3 || at(payload, 0) != 0xC0)
        return std::nullopt;
    return ::decodeRegisters(payload.sliced(1));
}

bool DeviceReplyDecoder::decodeOutputs(QByteArrayView b)
{
    const quint8 cmd = at(b, 0);
    const qsizetype len = b.size();
    switch (cmd) {
    case 0x81: case 0x82: case 0x83:
        // When the length is wrong nothing is emitted, but the code still counts as known.
        if (len == 3)
            emit DeviceReplyDecoder::outputChanged(cmd, at(b, 1), at(b, 2) != 0);
        return true;
    case 0x84: case 0x85:
        if (len == 2)
            emit DeviceReplyDecoder::allOutputsChanged(cmd, at(b, 1) != 0);
        return true;
    case 0x86: case 0x87: case 0x88: case 0x89: case 0x8A:
        // Unlike the fixed-length codes, a state list with no byte is rejected.
        if (len < 2)
            return false;
        emit DeviceReplyDecoder::outputStatesReceived(cmd, Wire::decodeBits(b.sliced(1)));
        return true;
    case 0x94: {
        const std::optional<BitList> bits = inputStates(b);
        if (bits)
            emit DeviceReplyDecoder::inputStatesReceived(cmd, *bits);
        // Here a failed length rule returns false instead of true.
        return bits.has_value();
    }
    default:
        return false;
    }
}

bool DeviceReplyDecoder::decodePwmAndInfrared(QByteArrayView b)
{
    const quint8 cmd = at(b, 0);
    const qsizetype len = b.size();
    switch (cmd) {
    case 0xA0: case 0xA1:
        // No length check is made. The duty count is the payload length minus the code byte, so a
        // lone A0 gives an empty array and a count of 0.
        emit DeviceReplyDecoder::pwmDutiesReceived(cmd, b.sliced(1).toByteArray(), quint8(len - 1));
        return true;
    case 0xA2: case 0xA3:
        if (len >= 3)
            emit DeviceReplyDecoder::pwmDutyChanged(cmd, at(b, 1), at(b, 2));
        return true;
    case 0xA4: case 0xA5: {
        const std::optional<PwmSettings> settings = pwmSettings(b);
        if (settings)
            emit DeviceReplyDecoder::pwmSettingsReceived(cmd, *settings);
        return settings.has_value();
    }
    case 0xA8:
        if (len >= 2)
            emit DeviceReplyDecoder::infraredSlotAdded(cmd, at(b, 1));
        return true;
    case 0xA9: case 0xAA: case 0xAB:
        // Learn, send and remove share one layout (slot, result), so emitInfraredReport splits
        // them by code.
        if (len >= 3)
            emitInfraredReport(cmd, at(b, 1), at(b, 2));
        return true;
    case 0xAC:
        if (len >= 2)
            emit DeviceReplyDecoder::infraredCleared(cmd, at(b, 1));
        return true;
    case 0xB0: case 0xB1: {
        if (len < 3)
            return false;
        PwmFrequencies hzs;
        // Frequencies are read as 16-bit big-endian pairs from byte 1, and an odd trailing byte is
        // dropped.
        for (qsizetype i = 1; i + 2 <= len; i += 2)
            hzs.append(Wire::readBigEndian16(b, i));
        emit DeviceReplyDecoder::pwmFrequenciesReceived(cmd, hzs);
        return true;
    }
    case 0xB2: case 0xB3:
        if (len >= 4)
            emit DeviceReplyDecoder::pwmFrequencyChanged(cmd, at(b, 1), Wire::readBigEndian16(b, 2));
        return true;
    default:
        return false;
    }
}

void DeviceReplyDecoder::emitInfraredReport(quint8 cmd, quint8 slot, quint8 result)
{
    // Only A9, AA and AB reach here, so the last branch is AB.
    if (cmd == 0xA9)
        emit DeviceReplyDecoder::infraredLearnReported(cmd, slot, result);
    else if (cmd == 0xAA)
        emit DeviceReplyDecoder::infraredSent(cmd, slot, result);
    else
        emit DeviceReplyDecoder::infraredSlotRemoved(cmd, slot, result);
}

bool DeviceReplyDecoder::decodeRegisters(QByteArrayView b)
{
    const quint8 cmd = at(b, 0);
    const qsizetype len = b.size();
    switch (cmd) {
    case 0xC0: {
        const std::optional<RegisterValues> values = registerValues(b);
        if (values)
            emit DeviceReplyDecoder::registerValuesReceived(cmd, *values);
        return values.has_value();
    }
    case 0xC1:
        // Byte 1 is the register index and bytes 2..3 hold the raw 16-bit value.
        if (len >= 4)
            emit DeviceReplyDecoder::registerValueReceived(cmd, at(b, 1), Wire::decodeRegister(Wire::readBigEndian16(b, 2)));
        return true;
    case 0xC3:
        // C3 carries a start byte, an end byte, then at least one register from byte 3.
        if (len < 5)
            return false;
        emit DeviceReplyDecoder::registerRangeReceived(cmd, at(b, 1), at(b, 2), ::decodeRegisters(b.sliced(3)));
        return true;
    default:
        return false;
    }
}

bool DeviceReplyDecoder::decodeTasks(QByteArrayView b)
{
    const quint8 cmd = at(b, 0);
    const qsizetype len = b.size();
    switch (cmd) {
    case 0xD0:
        if (len >= 2)
            emit DeviceReplyDecoder::taskListReceived(cmd, at(b, 1), decodeTaskList(b));
        return true;
    case 0xD1:
        // Exactly one task record must follow the code. Its id is taken from byte 1, which is also
        // the record's first byte.
        if (len == 1 + Wire::TaskRecordSize)
            emit DeviceReplyDecoder::taskAdded(cmd, at(b, 1), Wire::decodeTask(b.sliced(1)));
        return true;
    case 0xD2:
        // State bytes 1..3 map to On, Off and Deleted. This is the inverse of the +1 in
        // setTaskState.
        if (len == 3 && at(b, 2) >= 1 && at(b, 2) <= 3)
            emit DeviceReplyDecoder::taskStateChanged(cmd, at(b, 1), TaskState(at(b, 2) - 1));
        return true;
    case 0xD3:
        // The 32-bit big-endian time starts at byte 1. In D4 it follows the ok flag, at byte 2.
        if (len == 5)
            emit DeviceReplyDecoder::clockReceived(cmd, Wire::decodeTime(Wire::readBigEndian32(b, 1)));
        return true;
    case 0xD4:
        if (len == 6)
            emit DeviceReplyDecoder::clockSet(cmd, at(b, 1) != 0, Wire::decodeTime(Wire::readBigEndian32(b, 2)));
        return true;
    default:
        return false;
    }
}

TimedTasks DeviceReplyDecoder::decodeTaskList(QByteArrayView b)
{
    const quint8 count = at(b, 1);
    TimedTasks tasks;
    // A count of 2 needs exactly 2 + 2 * TaskRecordSize bytes. On a mismatch or a zero count the
    // list is empty, but taskListReceived still carries the count byte.
    if (count == 0 || b.size() - 2 != Wire::TaskRecordSize * count)
        return tasks;
    // Each record is decoded with the repeat kind of the record before it, and the first one with
    // Once, so the records must be decoded in order.
    TaskRepeat previous = TaskRepeat::Once;
    for (int i = 0; i < count; ++i) {
        tasks.append(Wire::decodeTask(b.sliced(2 + i * Wire::TaskRecordSize, Wire::TaskRecordSize), previous));
        previous = tasks.last().repeat;
    }
    return tasks;
}

bool DeviceReplyDecoder::decodeNames(QByteArrayView b)
{
    const quint8 cmd = at(b, 0);
    const qsizetype len = b.size();
    switch (cmd) {
    case 0xE0: case 0xE1:
        // Byte 1 is the kind code, byte 2 the channel index, and exactly one name record starts at
        // byte 3.
        if (len == 3 + Wire::ChannelNameSize)
            emit DeviceReplyDecoder::channelNameChanged(cmd, Wire::channelKindFromCode(at(b, 1)), at(b, 2), Wire::decodeChannelName(b.sliced(3)));
        return true;
    case 0xE2: case 0xE3:
        if (len < 1 + Wire::ChannelNameSize)
            return false;
        emit DeviceReplyDecoder::channelNamesReceived(cmd, ::decodeNames(b.sliced(1)));
        return true;
    case 0xE4: case 0xE5:
        // E4/E5 put a kind code at byte 1, so at least one whole record must follow it.
        if (len < 2 + Wire::ChannelNameSize)
            return false;
        emit DeviceReplyDecoder::channelNamesOfKindReceived(cmd, Wire::channelKindFromCode(at(b, 1)), ::decodeNames(b.sliced(2)));
        return true;
    default:
        return false;
    }
}

bool DeviceReplyDecoder::decodeSystem(QByteArrayView b)
{
    const quint8 cmd = at(b, 0);
    const qsizetype len = b.size();
    switch (cmd) {
    case 0xF0:
        // F0 must be exactly 7 bytes, which is the layout that decodeDeviceInfo reads without
        // further checks.
        if (len == 7)
            emit DeviceReplyDecoder::deviceInfoReceived(cmd, DeviceReplyDecoder::decodeDeviceInfo(b));
        return true;
    case 0xF2: case 0xFE:
        // A 5-byte reply has no result byte, so 0 is passed in its place.
        if (len == 5 || len == 6)
            emit DeviceReplyDecoder::ioCountsReceived(cmd, at(b, 1), at(b, 2), at(b, 3), at(b, 4), len == 6 ? at(b, 5) : 0);
        return true;
    case 0xF3:
        if (len == 2)
            emit DeviceReplyDecoder::passwordChanged(cmd, at(b, 1) != 0);
        return true;
    case 0xF4: case 0xF5:
        // The 16-byte name field matches the width that setDeviceName sends.
        if (len == 17)
            emit DeviceReplyDecoder::deviceNameChanged(cmd, Wire::textFromField(b.sliced(1, 16)));
        return true;
    case 0xF6:
        if (len == 1)
            emit DeviceReplyDecoder::portChanged(cmd);
        return true;
    case 0xF8:
        if (len == 1)
            emit DeviceReplyDecoder::pwmSwitchedToIO(cmd);
        return true;
    case 0xF9:
        if (len == 5)
            emit DeviceReplyDecoder::deviceIdReceived(cmd, DeviceIdBytes{at(b, 1), at(b, 2)});
        return true;
    case 0xFA:
        if (len == 1)
            emit DeviceReplyDecoder::settingsSaved(cmd);
        return true;
    case 0xFF:
        // The signal carries byte 1, not FF itself.
        if (len == 2)
            emit DeviceReplyDecoder::incompatibleReply(at(b, 1));
        return true;
    default:
        return false;
    }
}

DeviceInfo DeviceReplyDecoder::decodeDeviceInfo(QByteArrayView b)
{
    const quint8 features = at(b, 1);
    DeviceInfo info;
    // Feature bit i is tested with BitMask[i] for i from 0 to 6. Bit 7 is not read.
    info.hasWeb = features & Wire::BitMask[0];
    info.hasIOCount = features & Wire::BitMask[1];
    info.hasWifi = features & Wire::BitMask[2];
    info.hasLan = features & Wire::BitMask[3];
    info.hasGprs = features & Wire::BitMask[4];
    info.hasSmartLink = features & Wire::BitMask[5];
    info.hasTasks = features & Wire::BitMask[6];
    // A type byte above GprsRtu (2) falls back to Iot1 instead of making an enum value with no
    // name.
    info.model = at(b, 2) <= quint8(DeviceModel::GprsRtu) ? DeviceModel(at(b, 2)) : DeviceModel::Iot1;
    info.hardwareVersion = versionText(at(b, 3), at(b, 4));
    info.firmwareVersion = versionText(at(b, 5), at(b, 6));
    return info;
}
