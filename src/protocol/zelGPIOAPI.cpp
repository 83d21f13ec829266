/*
 * Builds the byte requests of the device's I/O command set and decodes its replies into signals.
 * ReceiveData picks a decoder from the high nibble of the first byte; each decoder checks the
 * length its command needs before reading, and emits one signal with the decoded values. A decoder
 * returns true for a recognised command even when a wrong length keeps it from emitting, and false
 * for an unknown command or a list reply that is too short.
 */
#include "zelGPIOAPI.h"

using Wire::byteList;

namespace {

// Not bounds-checked; each caller checks the reply length first.
Byte at(QByteArrayView buf, qsizetype i)
{
    return Byte(buf[i]);
}

// ON, OFF and DEL go out as 1, 2 and 3; the 0xD2 reply maps them back by subtracting 1.
Byte taskStateByte(TTASKSTATE state)
{
    return Byte(state + 1);
}

// Reads two-byte big-endian registers; an odd trailing byte is ignored.
TREGs decodeRegisters(QByteArrayView bytes)
{
    TREGs regs;
    regs.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        regs.append(Wire::decodeRegister(Wire::readBE16(bytes, i)));
    return regs;
}

TIONames decodeNames(QByteArrayView bytes)
{
    TIONames names;
    names.reserve(bytes.size() / Wire::IONameLen);
    // Only whole 14-byte records are read; trailing bytes that do not fill a record are ignored.
    for (qsizetype i = 0; i + Wire::IONameLen <= bytes.size(); i += Wire::IONameLen)
        names.append(Wire::decodeName(bytes.sliced(i, Wire::IONameLen)));
    return names;
}

QString versionText(Byte major, Byte minor)
{
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

} // namespace

// ---- requests ----

QByteArray TZEL_GPIOAPI::Out_Set_OFF(Byte N) { return byteList({0x01, N}); }
// Each request is its command code and then its fields; ReceiveData only takes codes with the high
// bit set, such as 0x82 beside this 0x02.
QByteArray TZEL_GPIOAPI::Out_Set_ON(Byte N) { return byteList({0x02, N}); }
QByteArray TZEL_GPIOAPI::Out_Set_NOT(Byte N) { return byteList({0x03, N}); }
QByteArray TZEL_GPIOAPI::Out_Set_OFF_All() { return byteList({0x04}); }
QByteArray TZEL_GPIOAPI::Out_Set_ON_All() { return byteList({0x05}); }
QByteArray TZEL_GPIOAPI::Out_Get_All() { return byteList({0x0A}); }
QByteArray TZEL_GPIOAPI::In_Get_All() { return byteList({0x14}); }
QByteArray TZEL_GPIOAPI::PWM_Duty_Set_One(Byte N, Byte ADuty) { return byteList({0x22, N, ADuty}); }
QByteArray TZEL_GPIOAPI::PWM_Get_All() { return byteList({0x24}); }
QByteArray TZEL_GPIOAPI::Red_Create() { return byteList({0x28}); }
QByteArray TZEL_GPIOAPI::Red_Study(Byte N, Byte Num) { return byteList({0x29, N, Num}); }
QByteArray TZEL_GPIOAPI::Red_Send(Byte N) { return byteList({0x2A, N}); }
QByteArray TZEL_GPIOAPI::Red_Remove(Byte N) { return byteList({0x2B, N}); }
QByteArray TZEL_GPIOAPI::REG_Get_All() { return byteList({0x40}); }
QByteArray TZEL_GPIOAPI::Task_Get_List(Byte N) { return byteList({0x50, N}); }
QByteArray TZEL_GPIOAPI::Name_Get_All() { return byteList({0x63}); }
QByteArray TZEL_GPIOAPI::Sys_Set_IO(Byte x, Byte y, Byte z, Byte k) { return byteList({0x72, x, y, z, k}); }
QByteArray TZEL_GPIOAPI::Sys_Set_Save() { return byteList({0x7A}); }
QByteArray TZEL_GPIOAPI::Sys_Get_IO() { return byteList({0x7E}); }

QByteArray TZEL_GPIOAPI::PWM_HZ_Set_One(Byte N, Word AHZ)
{
    // Four bytes: code, channel, and the frequency big-endian.
    QByteArray out = byteList({0x32, N});
    Wire::appendBE16(out, AHZ);
    return out;
}

QByteArray TZEL_GPIOAPI::Task_Set_Add(const TTaskRcd &ATask)
{
    // Code 0x51 followed by the 10-byte body; the task ID is not sent.
    return byteList({0x51}) + Wire::encodeTaskBody(ATask);
}

QByteArray TZEL_GPIOAPI::Task_Set_State(Byte N, TTASKSTATE AState)
{
    return byteList({0x52, N, taskStateByte(AState)});
}

QByteArray TZEL_GPIOAPI::Task_Set_Time(const QDateTime &ATime)
{
    // Five bytes: code and the wall-clock seconds big-endian.
    QByteArray out = byteList({0x54});
    Wire::appendBE32(out, Wire::encodeTime(ATime));
    return out;
}

QByteArray TZEL_GPIOAPI::Name_Set_One(TIOTYPE IOType, Byte N, const TIOName &Name)
{
    // Three header bytes plus the 14-byte name record, 17 in all.
    return byteList({0x60, Wire::ioTypeToByte(IOType), N}) + Wire::encodeName(Name);
}

QByteArray TZEL_GPIOAPI::Sys_Set_Password(const QString &Old, const QString &New)
{
    // Thirteen bytes: code, then the old and new password, each cut or zero-padded to 6 bytes.
    return byteList({0x73}) + Wire::fixedField(DevPasswordBytes(Old), 6)
        + Wire::fixedField(DevPasswordBytes(New), 6);
}

QByteArray TZEL_GPIOAPI::Sys_Set_Name(const QString &Name)
{
    // The name is trimmed, encoded and then cut or zero-padded to 16 bytes.
    return byteList({0x74}) + Wire::fixedField(StrToUTF8Bytes(Name), 16);
}

// ---- replies ----

bool TZEL_GPIOAPI::ReceiveData(QByteArrayView Buf)
{
    // A first byte without the high bit is not a reply.
    if (Buf.isEmpty() || (at(Buf, 0) & 0x80) == 0)
        return false;
    switch (at(Buf, 0) & 0xF0) {
    case 0x80:
    case 0x90:
        return decodeOutputs(Buf);
    case 0xA0:
    case 0xB0:
        return decodePWMAndInfrared(Buf);
    case 0xC0:
        return decodeRegisters(Buf);
    case 0xD0:
        return decodeTasks(Buf);
    case 0xE0:
        return decodeNames(Buf);
    default:
        // Only 0xF0 is left for this branch, since lower nibbles were already rejected.
        return decodeSystem(Buf);
    }
}

bool TZEL_GPIOAPI::decodeOutputs(QByteArrayView b)
{
    const Byte cmd = at(b, 0);
    const qsizetype len = b.size();
    switch (cmd) {
    case 0x81: case 0x82: case 0x83:
        if (len == 3)
            emit OnOut_One(cmd, at(b, 1), at(b, 2) != 0);
        return true;
    case 0x84: case 0x85:
        if (len == 2)
            emit OnOut_All(cmd, at(b, 1) != 0);
        return true;
    case 0x86: case 0x87: case 0x88: case 0x89: case 0x8A:
        if (len < 2)
            return false;
        // Everything after the code is a bit list, eight outputs per byte.
        emit OnOut_Bools(cmd, Wire::decodeBits(b.sliced(1)));
        return true;
    case 0x94:
        if (len < 2)
            return false;
        emit OnIn_All(cmd, Wire::decodeBits(b.sliced(1)));
        return true;
    default:
        return false;
    }
}

bool TZEL_GPIOAPI::decodePWMAndInfrared(QByteArrayView b)
{
    const Byte cmd = at(b, 0);
    const qsizetype len = b.size();
    switch (cmd) {
    case 0xA0: case 0xA1:
        // Passes the raw duty bytes and their count, one byte per channel.
        emit OnPWM_Duty_All(cmd, b.sliced(1).toByteArray(), Byte(len - 1));
        return true;
    case 0xA2: case 0xA3:
        if (len >= 3)
            emit OnPWM_Duty_One(cmd, at(b, 1), at(b, 2));
        return true;
    case 0xA4: case 0xA5: {
        if (len < 4)
            return false;
        TPWMs pwms;
        // Three bytes per channel: duty, then the big-endian frequency; a trailing partial group
        // is ignored.
        for (qsizetype i = 1; i + 3 <= len; i += 3)
            pwms.append({at(b, i), Wire::readBE16(b, i + 1)});
        emit OnPWM_All(cmd, pwms);
        return true;
    }
    case 0xA8:
        if (len >= 2)
            emit OnRed_Create(cmd, at(b, 1));
        return true;
    case 0xA9: case 0xAA: case 0xAB:
        if (len >= 3)
            emitInfraredReport(cmd, at(b, 1), at(b, 2));
        return true;
    case 0xAC:
        if (len >= 2)
            emit OnRed_Clear(cmd, at(b, 1));
        return true;
    case 0xB0: case 0xB1: {
        if (len < 3)
            return false;
        THZs hzs;
        // Two big-endian bytes per channel; an odd trailing byte is ignored.
        for (qsizetype i = 1; i + 2 <= len; i += 2)
            hzs.append(Wire::readBE16(b, i));
        emit OnPWM_HZ_All(cmd, hzs);
        return true;
    }
    case 0xB2: case 0xB3:
        if (len >= 4)
            emit OnPWM_HZ_One(cmd, at(b, 1), Wire::readBE16(b, 2));
        return true;
    default:
        return false;
    }
}

// Study, send and remove replies share their layout, so only the signal differs by code.
void TZEL_GPIOAPI::emitInfraredReport(Byte cmd, Byte aN, Byte aM)
{
    if (cmd == 0xA9)
        emit OnRed_Study(cmd, aN, aM);
    else if (cmd == 0xAA)
        emit OnRed_Send(cmd, aN, aM);
    else
        emit OnRed_Remove(cmd, aN, aM);
}

bool TZEL_GPIOAPI::decodeRegisters(QByteArrayView b)
{
    const Byte cmd = at(b, 0);
    const qsizetype len = b.size();
    switch (cmd) {
    case 0xC0:
        if (len < 3)
            return false;
        // The scope operator reaches the free function; the member of the same name would
        // otherwise hide it.
        emit OnREG_All(cmd, ::decodeRegisters(b.sliced(1)));
        return true;
    case 0xC1:
        if (len >= 4)
            emit OnREG_One(cmd, at(b, 1), Wire::decodeRegister(Wire::readBE16(b, 2)));
        return true;
    case 0xC3:
        if (len < 5)
            return false;
        // Byte 1 and byte 2 come before the register list.
        emit OnREG_Part(cmd, at(b, 1), at(b, 2), ::decodeRegisters(b.sliced(3)));
        return true;
    default:
        return false;
    }
}

bool TZEL_GPIOAPI::decodeTasks(QByteArrayView b)
{
    const Byte cmd = at(b, 0);
    const qsizetype len = b.size();
    switch (cmd) {
    case 0xD0:
        // A malformed list still emits, with the count byte and an empty list from decodeTaskList.
        if (len >= 2)
            emit OnTask_List(cmd, at(b, 1), decodeTaskList(b));
        return true;
    case 0xD1:
        // Exactly one 11-byte record after the code.
        if (len == 1 + Wire::TaskRcdLen)
            emit OnTask_Add(cmd, at(b, 1), Wire::decodeTask(b.sliced(1)));
        return true;
    case 0xD2:
        // State bytes outside 1..3 are dropped without a signal.
        if (len == 3 && at(b, 2) >= 1 && at(b, 2) <= 3)
            emit OnTask_State(cmd, at(b, 1), TTASKSTATE(at(b, 2) - 1));
        return true;
    case 0xD3:
        if (len == 5)
            emit OnTask_GetTime(cmd, Wire::decodeTime(Wire::readBE32(b, 1)));
        return true;
    case 0xD4:
        if (len == 6)
            emit OnTask_SetTime(cmd, at(b, 1) != 0, Wire::decodeTime(Wire::readBE32(b, 2)));
        return true;
    default:
        return false;
    }
}

TTaskRcds TZEL_GPIOAPI::decodeTaskList(QByteArrayView b)
{
    const Byte count = at(b, 1);
    TTaskRcds tasks;
    // The length must be exactly count records after the two header bytes: count 2 needs 2 + 22 =
    // 24 bytes.
    if (count == 0 || b.size() - 2 != Wire::TaskRcdLen * count)
        return tasks;
    TTASKLOOPSTYLE previous = TASK_LOOP_ONE;
    for (int i = 0; i < count; ++i) {
        // A record whose loop nibble is above 4 takes the style of the record before it; the first
        // such record falls back to once.
        tasks.append(Wire::decodeTask(b.sliced(2 + i * Wire::TaskRcdLen, Wire::TaskRcdLen), previous));
        previous = tasks.last().LoopStyle;
    }
    return tasks;
}

bool TZEL_GPIOAPI::decodeNames(QByteArrayView b)
{
    const Byte cmd = at(b, 0);
    const qsizetype len = b.size();
    switch (cmd) {
    case 0xE0: case 0xE1:
        // Type byte, channel byte, then one 14-byte record: 17 bytes in all.
        if (len == 3 + Wire::IONameLen)
            emit OnName_One(cmd, Wire::byteToIOType(at(b, 1)), at(b, 2), Wire::decodeName(b.sliced(3)));
        return true;
    case 0xE2: case 0xE3:
        if (len < 1 + Wire::IONameLen)
            return false;
        emit OnName_All(cmd, ::decodeNames(b.sliced(1)));
        return true;
    case 0xE4: case 0xE5:
        if (len < 2 + Wire::IONameLen)
            return false;
        emit OnName_Type(cmd, Wire::byteToIOType(at(b, 1)), ::decodeNames(b.sliced(2)));
        return true;
    default:
        return false;
    }
}

bool TZEL_GPIOAPI::decodeSystem(QByteArrayView b)
{
    const Byte cmd = at(b, 0);
    const qsizetype len = b.size();
    switch (cmd) {
    case 0xF0:
        if (len == 7)
            emit OnSys_Info(cmd, decodeSysInfo(b));
        return true;
    case 0xF2: case 0xFE:
        // The sixth byte is optional and reads as 0 when absent.
        if (len == 5 || len == 6)
            emit OnSys_IO(cmd, at(b, 1), at(b, 2), at(b, 3), at(b, 4), len == 6 ? at(b, 5) : 0);
        return true;
    case 0xF3:
        if (len == 2)
            emit OnSys_Password(cmd, at(b, 1) != 0);
        return true;
    case 0xF4: case 0xF5:
        if (len == 17)
            emit OnSys_Name(cmd, UTF8BufToStr(b.sliced(1, 16)));
        return true;
    case 0xF6:
        if (len == 1)
            emit OnSys_Port(cmd);
        return true;
    case 0xF8:
        if (len == 1)
            emit OnSys_PWM2IO(cmd);
        return true;
    case 0xF9:
        // Five bytes are required, but only bytes 1 and 2 form the ID.
        if (len == 5)
            emit OnSys_ID(cmd, TIDBuf{at(b, 1), at(b, 2)});
        return true;
    case 0xFA:
        if (len == 1)
            emit OnSys_Save(cmd);
        return true;
    case 0xFF:
        // Only the byte after the code is passed on, without the code itself.
        if (len == 2)
            emit OnData_Incompatible(at(b, 1));
        return true;
    default:
        return false;
    }
}

TSysInfo TZEL_GPIOAPI::decodeSysInfo(QByteArrayView b)
{
    const Byte features = at(b, 1);
    TSysInfo info;
    // Bits 0–6 of byte 1 are the feature flags, lowest bit first; bit 7 is not read.
    info.isWeb = features & BitMask[0];
    info.isIOCount = features & BitMask[1];
    info.isWIFI = features & BitMask[2];
    info.isLAN = features & BitMask[3];
    info.isGPRS = features & BitMask[4];
    info.isSmartLink = features & BitMask[5];
    info.isTask = features & BitMask[6];
    // A type byte above 2 falls back to DEV_IOT1.
    info.DevType = at(b, 2) <= DEV_GPRSRTU ? TDEVTYPE(at(b, 2)) : DEV_IOT1;
    // Major and minor bytes, 2 and 5, give "2.5".
    info.HardVer = versionText(at(b, 3), at(b, 4));
    info.SoftVer = versionText(at(b, 5), at(b, 6));
    return info;
}
