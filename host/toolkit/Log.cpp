/*
 * Defines the log categories once for all users of the header.
 */
#include "toolkit/Log.h"

// QtInfoMsg keeps qCDebug off unless rules enable it.
Q_LOGGING_CATEGORY(lcUi, "kwz.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcData, "kwz.data", QtInfoMsg)
Q_LOGGING_CATEGORY(lcReport, "kwz.report", QtInfoMsg)
Q_LOGGING_CATEGORY(lcClient, "kwz.client", QtInfoMsg)
