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
