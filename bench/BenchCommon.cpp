#include "BenchCommon.h"

#include "runtime/ProcessMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
