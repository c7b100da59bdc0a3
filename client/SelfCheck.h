#pragma once
// kwz-client --check: what a system administrator runs after every change to a desk. Without
// a window, one line for each thing the client depends on, in the order the client meets them:
// the settings files read (in the order read), the database named (the password masked),
// whether it connects, as which user, whether the session is refused writes (the data
// module's own test at connect), a pooler's mode, the [mail] server's greeting and login when
// the settings name one (nothing is sent), every report definition found for each
// report code and each one that is broken (file and line), and the modules with their
// versions. Each line ends in "ok" or in the reason it does not hold.

#include <QStringList>

#include <cstdio>

// Runs the checks, writes the lines to `out`; 0 when every one holds, 1 otherwise. Needs the
// Qt application (offscreen will do) and nothing else made before it.
int RunSelfCheck(const QStringList& arguments, std::FILE* out);
