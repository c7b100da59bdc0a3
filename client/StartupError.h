#pragma once
// A failure before the client can work (settings, database, package): said on stderr,
// and in a message box too when a user is watching, that is outside scenario runs.

#include <QString>

void ReportStartupError(const QString& message, bool showBox);
