#pragma once
// The device's ports; the first three are replaced from program.ini at start.

#include <QtGlobal>

namespace Ports {

inline quint16 deviceTcp = 8899;
inline quint16 relayTcp = 8900;
inline quint16 searchUdp = 1901;
inline quint16 routerUdp = 1902;

} // namespace Ports
