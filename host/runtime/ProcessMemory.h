#pragma once
// The process's own memory figures, as the kernel reports them in /proc/self/status: the
// resident set now (VmRSS) and its peak (VmHWM). For the scenario runner's and the benchmarks'
// reports; nothing decides on them.

// The figure of the status line named `field` ("VmRSS", "VmHWM") in KiB, of this process or of
// the process `pid` (a benchmark's engine tool); -1 when it cannot be read.
long ProcessMemoryKiB(const char* field, long long pid = 0);
