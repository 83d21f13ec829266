#pragma once
// What the operator of a server does from the command line: read the
// feedback and answer it.

#include "CloudStore.h"

#include <QLoggingCategory>
#include <QStringList>

Q_DECLARE_LOGGING_CATEGORY(lcCloudServer)

namespace CloudAdmin {

// One line per feedback entry, oldest first:
// "#ID TIME FROM: MESSAGE (contact: C, system: S)".
QStringList feedbackReport(const CloudStore &store);

} // namespace CloudAdmin
