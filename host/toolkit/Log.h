#pragma once
// The program's log categories, one per layer that has something to tell a person reading the
// log later. Information and above are on; QT_LOGGING_RULES turns the rest on or any of them
// off ("kwz.*.debug=true", "kwz.data.info=false"). Where the lines go is the program's choice
// (the client: standard error, the journal, and for the window a file; client/LogSink.h).
//
// No line holds a password, nor a value typed into a filter beyond a code: lines name the
// database by its description, a report by its code and title, and counts and times.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUi)      // kwz.ui: the errors shown to the user
Q_DECLARE_LOGGING_CATEGORY(lcData)    // kwz.data: connections, their losses and returns, host moves
Q_DECLARE_LOGGING_CATEGORY(lcReport)  // kwz.report: report runs
Q_DECLARE_LOGGING_CATEGORY(lcClient)  // kwz.client: the program's start, settings and packages
