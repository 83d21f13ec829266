#pragma once
// The cloud login as the relay's password line carries it (UI thread only).

#include <QByteArray>

#include <array>

namespace CloudLogin {

using Field = std::array<quint8, 8>;
inline Field account{};
inline Field password{};

// Both texts in the system's 8-bit code page; nothing changes unless both are non-empty.
void setFields(const QByteArray &account, const QByteArray &password);

} // namespace CloudLogin
