/*
 * Defines the logging category whose debug messages carry the trace; QtInfoMsg keeps them off by
 * default.
 */
#include "SimLog.h"

Q_LOGGING_CATEGORY(lcDevsim, "tavorin.devsim", QtInfoMsg)
