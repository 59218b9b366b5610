// The programs under measurement: starting them as users do, ending them, and reading the memory
// figures of a program and of the engine's web processes under it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace celdor::bench {

// Starts `argv` with KELVANTO_SERVER_URL set to `server_url` and a private HOME, data folder and
// settings, so no user's files or settings bend a figure. Returns its pid, or 0.
pid_t start_program(const std::vector<std::string>& argv, const std::string& server_url, const std::string& home);
// Ends a program of start_program and reaps it.
void stop_program(pid_t pid);

// Peak resident set (VmHWM) of `pid` in MiB, or 0 when it cannot be read.
double peak_rss_mib(pid_t pid);
// Current resident set (VmRSS) in MiB.
double rss_mib(pid_t pid);
// Resets the peak of `pid` to its current resident set.
void reset_peak(pid_t pid);
// The engine's web processes started by `parent`.
std::vector<pid_t> web_processes_of(pid_t parent);

}  // namespace celdor::bench
