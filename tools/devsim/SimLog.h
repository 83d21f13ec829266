#pragma once
// Trace of everything the simulator receives and sends; off unless --verbose.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDevsim)
