#pragma once
// The simulator serves and answers only loopback and the LAN sandbox
// (10.77.0.0/22), so that nothing it sends can reach a real network.

#include <QHostAddress>

bool isSimulatorAddress(const QHostAddress &address);
