#pragma once
// What every benchmark program shares: the start-up of a Qt client without a display (the
// tests' private runtime folder, the Qt application, the client's application object), its
// positional arguments and the database one names, timing of a step over several runs, and
// the process's resident memory.

#include "GuiEnvironment.h"
#include "data/DataModule.h"
#include "toolkit/Forms.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QProcessEnvironment>
#include <QStringList>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class BenchProgram {
public:
    // Prints the usage line and makes UsageError() true when fewer than `required`
    // positional arguments are given.
    BenchProgram(int& argc, char** argv, const char* usage, int required);
    bool UsageError() const { return usageError_; }
    // Positional argument i (0: the first after the program's name), or the fallback.
    QString Arg(int i, const QString& fallback = {}) const;
    int IntArg(int i, int fallback, int least = 1) const;
    bool HasArg(int i) const { return i + 1 < argc_; }
    // The database that positional argument i names, as the client's --database takes it, with
    // the password from KWZ_DB_PASSWORD; the application scrubs the password from messages.
    DatabaseSettings DatabaseArg(int i);
    TApplication& Application() { return application_; }

private:
    const GuiEnvironment environment_;
    QApplication app_;
    TApplication application_;
    int argc_;
    char** argv_;
    bool usageError_ = false;
};

// The milliseconds that `what` takes.
double Timed(const std::function<void()>& what);

struct Timing {
    double median = 0, fastest = 0, slowest = 0;
};

// Runs `step` once to warm the server's and the file system's caches, then `runs` times;
// step() returns the milliseconds of the part that counts, so that what it does before and
// after (making a query, destroying it) is not timed.
Timing Measure(int runs, const std::function<double()>& step);

// Qt's driver alone, with no layer of ours: the statement prepared on `db`, its values bound
// by position, run forward only. Throws EDatabaseError with the driver's text when it fails.
QSqlQuery BareQuery(const QSqlDatabase& db, const QString& sql, const std::vector<QVariant>& values = {});
// Reads every value of every row as text, as a list that shows them does; the rows read.
qint64 ReadEveryValue(QSqlQuery& q);

// The resident set of this process in KiB (VmRSS), -1 when it cannot be read; and in MiB.
long RssKiB();
double RssMiB();
// The peak of the resident set (VmHWM) in MiB, negative when it cannot be read.
double PeakMiB();

// Runs an engine's command-line tool (sqlite3, psql) to its end, its standard output into
// `stdoutFile` when one is given; throws Exception with what it said when it fails. Its peak
// memory is watched while it runs (the kernel's account of a child counts the pages it shared
// with this program before it started the tool), for ToolPeakMiB.
void RunTool(const QString& program, const QStringList& arguments, const QString& stdoutFile = {},
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// The largest peak of the tools run so far in MiB, 0 when none ran.
double ToolPeakMiB();

// The monotonic clock in nanoseconds, the same in every process.
long long MonotonicNs();

// A program run to its end with this one's environment, its standard output and error read
// together; its peak memory is the kernel's account of the ended child.
struct ProgramRun {
    long long startNs = 0;  // MonotonicNs() just before the process was made
    std::string output;
    int exitStatus = -1;  // -1 when it did not exit
    double peakMiB = 0;
};
ProgramRun RunProgram(const std::vector<std::string>& argv);
