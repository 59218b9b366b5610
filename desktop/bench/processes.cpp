/*
 * Starts and ends a child process, and reads memory figures and parentage out of /proc. A pid from
 * start_program belongs in stop_program, since the spawn leaves reaping to the caller. Figures
 * have to be read before that, as a status file that cannot be opened yields 0.
 */
#include "processes.hpp"

#include <dirent.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

namespace celdor::bench {
namespace {

double status_field_mib(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) {
      std::istringstream in(line.substr(field.size() + 1));
      double kib = 0;
      in >> kib;
      return kib / 1024.0;
    }
  }
  return 0;
}

}  // namespace

pid_t start_program(const std::vector<std::string>& argv_text, const std::string& server_url, const std::string& home) {
  // Copied because the spawn takes mutable char pointers; `args` must outlive `argv`, which points
  // into its strings.
  std::vector<std::string> args = argv_text;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  char** envp = g_get_environ();
  // g_environ_setenv may reallocate the array, so each call's result replaces `envp`.
  envp = g_environ_setenv(envp, "KELVANTO_SERVER_URL", server_url.c_str(), TRUE);
  envp = g_environ_setenv(envp, "HOME", home.c_str(), TRUE);
  envp = g_environ_setenv(envp, "XDG_DATA_HOME", (home + "/data").c_str(), TRUE);
  envp = g_environ_setenv(envp, "GSETTINGS_BACKEND", "memory", TRUE);
  GPid pid = 0;
  // G_SPAWN_DO_NOT_REAP_CHILD keeps the program our direct child, which waitpid in stop_program
  // needs.
  const bool spawned =
      g_spawn_async(nullptr, argv.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr);
  g_strfreev(envp);
  return spawned ? pid : 0;
}

void stop_program(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

double peak_rss_mib(pid_t pid) { return status_field_mib(pid, "VmHWM"); }
double rss_mib(pid_t pid) { return status_field_mib(pid, "VmRSS"); }

void reset_peak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

std::vector<pid_t> web_processes_of(pid_t parent) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    // Names that are not numbers, such as "self", become 0 here and are skipped.
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // pid (comm) state ppid ...
    const auto open = text.find('('), close = text.rfind(')');
    // A process that ended since readdir leaves the text empty and is passed over.
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string comm = text.substr(open + 1, close - open - 1);
    // The name may itself hold spaces and parentheses, hence the search for the last ')': "12 (a)
    // b) S 7" gives the name "a) b", state S and parent 7.
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    // The kernel cuts this name to 15 characters, which is why the prefix lacks its last letters.
    if (ppid == parent && comm.starts_with("WebKitWebProces")) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

}  // namespace celdor::bench
