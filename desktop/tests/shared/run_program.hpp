// Running a program to its end from a test and keeping what it printed.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::test {

struct Ran {
  bool started = false;
  bool succeeded = false;  // exit status 0
  std::string output;      // stdout, then stderr
};

// `environment` null: this process's own.
inline Ran run_program(const std::vector<std::string>& arguments, gchar** environment = nullptr,
                       GSpawnFlags flags = G_SPAWN_SEARCH_PATH) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  int status = -1;
  Ran ran;
  ran.started = g_spawn_sync(nullptr, argv.data(), environment, flags, nullptr, nullptr, &out, &err, &status, nullptr);
  platform::GCharPtr out_owner(out), err_owner(err);
  ran.succeeded = ran.started && g_spawn_check_wait_status(status, nullptr);
  ran.output = std::string(out ? out : "") + (err ? err : "");
  return ran;
}

}  // namespace celdor::test
