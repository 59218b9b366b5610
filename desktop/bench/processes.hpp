// Reading the memory figures of a process and of the engine's web processes under it.
#pragma once

#include <sys/types.h>

#include <vector>

namespace celdor::bench {

// Peak resident set (VmHWM) of `pid` in MiB, or 0 when it cannot be read.
double peak_rss_mib(pid_t pid);
// Current resident set (VmRSS) in MiB.
double rss_mib(pid_t pid);
// Resets the peak of `pid` to its current resident set.
void reset_peak(pid_t pid);
// The engine's web processes started by `parent`.
std::vector<pid_t> web_processes_of(pid_t parent);

}  // namespace celdor::bench
