#pragma once
// The device codec: request payload builders and the reply decoder.
// Builders are pure; ReceiveData decodes one reply payload and raises at most
// one typed signal. Signals nobody connected are simply skipped.

#include "untPublic.h"

#include <QObject>

// Device information carried by reply F0 (7 payload bytes):
// b1 feature bits 0..6, b2 device type, b3.b4 hardware version, b5.b6 firmware version.
struct TSysInfo {
    bool isWeb = false;
    bool isIOCount = false;
    bool isWIFI = false;
    bool isLAN = false;
    bool isGPRS = false;
    bool isSmartLink = false;
    bool isTask = false;
    TDEVTYPE DevType = DEV_IOT1;
    QString HardVer;
    QString SoftVer;
    bool operator==(const TSysInfo &) const = default;
};

class TZEL_GPIOAPI : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // ---- requests: each returns a new payload (command code first) ----
    static QByteArray Out_Set_OFF(Byte N);
    static QByteArray Out_Set_ON(Byte N);
    static QByteArray Out_Set_NOT(Byte N);
    static QByteArray Out_Set_OFF_All();
    static QByteArray Out_Set_ON_All();
    static QByteArray Out_Get_All();
    static QByteArray In_Get_All();
    static QByteArray PWM_Duty_Set_One(Byte N, Byte ADuty);
    static QByteArray PWM_Get_All();
    static QByteArray Red_Create();
    static QByteArray Red_Study(Byte N, Byte Num);
    static QByteArray Red_Send(Byte N);
    static QByteArray Red_Remove(Byte N);
    static QByteArray PWM_HZ_Set_One(Byte N, Word AHZ);
    static QByteArray REG_Get_All();
    static QByteArray Task_Get_List(Byte N);
    static QByteArray Task_Set_Add(const TTaskRcd &ATask);
    static QByteArray Task_Set_State(Byte N, TTASKSTATE AState);
    static QByteArray Task_Set_Time(const QDateTime &ATime);
    static QByteArray Name_Set_One(TIOTYPE IOType, Byte N, const TIOName &Name);
    static QByteArray Name_Get_All();
    static QByteArray Sys_Set_IO(Byte x, Byte y, Byte z, Byte k);
    static QByteArray Sys_Set_Password(const QString &Old, const QString &New);
    static QByteArray Sys_Set_Name(const QString &Name);
    static QByteArray Sys_Set_Save();
    static QByteArray Sys_Get_IO();

    // ---- replies ----
    // Decodes one payload. True when the reply code is known, even when its
    // length rule fails (then nothing is raised); false for an unknown code,
    // a code with bit 7 clear, an empty payload or a list reply with no element.
    bool ReceiveData(QByteArrayView Buf);

signals:
    void OnData_Incompatible(Byte CMD);
    void OnOut_One(Byte CMD, Byte N, bool isON);
    void OnOut_All(Byte CMD, bool isON);
    void OnOut_Bools(Byte CMD, const TBools &Bools);
    void OnIn_All(Byte CMD, const TBools &Bools);
    void OnPWM_Duty_All(Byte CMD, const QByteArray &PADutys, Byte DutyCount);
    void OnPWM_Duty_One(Byte CMD, Byte N, Byte ADuty);
    void OnPWM_All(Byte CMD, const TPWMs &APWMs);
    void OnPWM_HZ_All(Byte CMD, const THZs &AHZs);
    void OnPWM_HZ_One(Byte CMD, Byte N, Word AHZ);
    void OnRed_Create(Byte CMD, Byte aN);
    void OnRed_Study(Byte CMD, Byte aN, Byte aM);
    void OnRed_Send(Byte CMD, Byte aN, Byte aM);
    void OnRed_Remove(Byte CMD, Byte aN, Byte aM);
    void OnRed_Clear(Byte CMD, Byte aM);
    void OnREG_All(Byte CMD, const TREGs &AREGs);
    void OnREG_One(Byte CMD, Byte N, float AREG);
    void OnREG_Part(Byte CMD, Byte S, Byte N, const TREGs &AREGs);
    void OnTask_List(Byte CMD, Byte Count, const TTaskRcds &Tasks);
    void OnTask_Add(Byte CMD, Byte ID, const TTaskRcd &ATask);
    void OnTask_State(Byte CMD, Byte N, TTASKSTATE State);
    void OnTask_GetTime(Byte CMD, const QDateTime &Time);
    void OnTask_SetTime(Byte CMD, bool isOk, const QDateTime &Time);
    void OnName_One(Byte CMD, TIOTYPE AIOType, Byte N, const TIOName &AName);
    void OnName_All(Byte CMD, const TIONames &ANames);
    void OnName_Type(Byte CMD, TIOTYPE AIOType, const TIONames &ANames);
    void OnSys_IO(Byte CMD, Byte x, Byte y, Byte z, Byte k, Byte M);
    void OnSys_PWM2IO(Byte CMD);
    void OnSys_ID(Byte CMD, const TIDBuf &ID);
    void OnSys_Save(Byte CMD);
    void OnSys_Info(Byte CMD, const TSysInfo &Info);
    void OnSys_Password(Byte CMD, bool isOk);
    void OnSys_Name(Byte CMD, const QString &Name);
    void OnSys_Port(Byte CMD);

private:
    bool decodeOutputs(QByteArrayView b);
    bool decodePWMAndInfrared(QByteArrayView b);
    void emitInfraredReport(Byte cmd, Byte aN, Byte aM);
    bool decodeRegisters(QByteArrayView b);
    bool decodeTasks(QByteArrayView b);
    bool decodeNames(QByteArrayView b);
    bool decodeSystem(QByteArrayView b);
    static TTaskRcds decodeTaskList(QByteArrayView b);
    static TSysInfo decodeSysInfo(QByteArrayView b);
};
