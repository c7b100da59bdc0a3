/*
 * Does the work the benchmark programs share: reads arguments, times steps, reads memory, and runs
 * statements and other programs. A step hands its milliseconds to Measure, which sorts them and
 * picks the figures. Other programs run in two ways: RunTool polls the child's memory and keeps
 * the largest peak in a variable that ToolPeakMiB returns, while RunProgram collects output
 * through a pipe and takes the peak from the kernel once the child has ended.
 */
#include "BenchCommon.h"

#include "runtime/ProcessMemory.h"
#include "toolkit/AnsiString.h"
#include "toolkit/Exceptions.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QProcess>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

// app_ is declared before argc_, so QApplication has already taken its own options, such as
// -platform, out of argc when argc_ copies it; positional arguments are counted without them.
BenchProgram::BenchProgram(int& argc, char** argv, const char* usage, int required)
    : app_(argc, argv), argc_(argc), argv_(argv)
{
    if (argc_ - 1 < required) {
        std::fprintf(stderr, "usage: %s\n", usage);
        usageError_ = true;
    }
}

QString BenchProgram::Arg(int i, const QString& fallback) const
{
    return HasArg(i) ? QString::fromLocal8Bit(argv_[i + 1]) : fallback;
}

int BenchProgram::IntArg(int i, int fallback, int least) const
{
    // atoi gives 0 for text that is no number, so "abc" yields `least`, not the fallback; the
    // fallback itself is not raised to `least`.
    return HasArg(i) ? std::max(least, std::atoi(argv_[i + 1])) : fallback;
}

DatabaseSettings BenchProgram::DatabaseArg(int i)
{
    DatabaseSettings settings = DatabaseSettings::FromUrl(Arg(i));
    settings.password = qEnvironmentVariable("KWZ_DB_PASSWORD");
    application_.AddSecret(settings.password);
    return settings;
}

double Timed(const std::function<void()>& what)
{
    QElapsedTimer clock;
    clock.start();
    what();
    return clock.nsecsElapsed() / 1e6;
}

Timing Measure(int runs, const std::function<double()>& step)
{
    step();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
        ms.push_back(step());
    std::sort(ms.begin(), ms.end());
    // With 7 runs the median is index 3, the middle one; with 4 it is index 2, the upper of the
    // two middle ones. `runs` must be at least 1, or there is nothing to index.
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

long RssKiB()
{
    return ProcessMemoryKiB("VmRSS");
}

double RssMiB()
{
    return RssKiB() / 1024.0;
}

double PeakMiB()
{
    return ProcessMemoryKiB("VmHWM") / 1024.0;
}

namespace {
double toolPeakMiB = 0;
}

void RunTool(const QString& program, const QStringList& arguments, const QString& stdoutFile,
             const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        throw Exception(AnsiString::FromQString(QStringLiteral("%1 did not start").arg(program)));
    // The peak only grows: the last look before the end misses at most 5 ms of growth.
    const qint64 pid = process.processId();
    long peakKiB = 0;
    do
        peakKiB = std::max(peakKiB, ProcessMemoryKiB("VmHWM", pid));
    while (!process.waitForFinished(5));
    // Kept before the exit is checked, so a tool that fails still counts towards the peak.
    toolPeakMiB = std::max(toolPeakMiB, peakKiB / 1024.0);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Exception(AnsiString::FromQString(
            QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAllStandardError()))));
}

double ToolPeakMiB()
{
    return toolPeakMiB;
}

QSqlQuery BareQuery(const QSqlDatabase& db, const QString& sql, const std::vector<QVariant>& values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EDatabaseError(AnsiString::FromQString(q.lastError().text()));
    for (size_t i = 0; i < values.size(); ++i)
        q.bindValue(static_cast<int>(i), values[i]);
    if (!q.exec())
        throw EDatabaseError(AnsiString::FromQString(q.lastError().text()));
    return q;
}

qint64 ReadEveryValue(QSqlQuery& q)
{
    qint64 rows = 0;
    const int columns = q.record().count();
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            (void)q.value(c).toString();
        ++rows;
    }
    return rows;
}

long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

ProgramRun RunProgram(const std::vector<std::string>& argv)
{
    // The pointers reach into argv's strings, and posix_spawn needs a null pointer after the last.
    // It does not search PATH, so argv[0] must be a path.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        throw Exception("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    ProgramRun run;
    pid_t pid = 0;
    run.startNs = MonotonicNs();
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process holds a write end, read never reports the end of the output and the loop
    // below would not finish.
    close(out[1]);
    if (failed) {
        close(out[0]);
        throw Exception(AnsiString("cannot start " + argv[0]));
    }
    char buffer[4096];
    // The pipe is emptied before the wait: a child that fills it blocks in its write and would
    // never end.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.peakMiB = usage.ru_maxrss / 1024.0;
    // A child ended by a signal leaves exitStatus at -1.
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    return run;
}
