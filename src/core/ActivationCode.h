#pragma once
// Device activation code, shared by the client (which sends it as "devicepass")
// and tavorin-cloud (which checks it). The key lives only in ActivationCode.cpp.
//
// Input: a MAC in any of the usual text forms ("5E-8A-1C-00-01-64",
// "5e8a1c000164", "5E:8A:1C:00:01:64", blanks allowed). It is normalized to
// 12 upper-case hexadecimal digits without separators ("5E8A1C000164").
// Code: HMAC-SHA256 of those 12 ASCII characters, the first 16 bytes written
// as 32 lower-case hexadecimal digits.

#include <QString>

namespace ActivationCode {

// The 12-digit upper-case form, or an empty text when the input is not a MAC.
QString normalizedMac(const QString &mac);

// The 32-digit code, or an empty text when the input is not a MAC.
QString forMac(const QString &mac);

// What the client sends ("proof") to show that it knows the device password
// when it activates the device in `account`: HMAC-SHA256 under the password
// (UTF-8) of the MAC's 12 lower-case digits, a line feed and the account
// (UTF-8), as 64 lower-case hexadecimal digits. Tied to the account, so it
// cannot serve another; empty when the input is not a MAC.
QString possessionProof(const QString &devicePassword, const QString &mac, const QString &account);

} // namespace ActivationCode::forMac
