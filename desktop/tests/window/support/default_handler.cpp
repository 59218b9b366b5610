/*
 * Makes a small shell script the default application for web, mail and phone links and for
 * folders, and reports what it was launched with. The constructor writes the script, its desktop
 * entry and the defaults list into the tests' private folders, then waits until GIO's lookup names
 * it. The script appends its arguments to a record file, from which take_launches returns the
 * lines added since the previous call.
 */
#include "support/default_handler.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/harness.hpp"

namespace celdor::test {
namespace {

constexpr const char* kDesktopId = "celdor-test-handler.desktop";
constexpr const char* kTypes[] = {"x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto",
                                  "x-scheme-handler/tel", "inode/directory"};

void write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// True only when every type names the handler, so the wait doesn't end on a half-read
// configuration.
bool lookup_names_handler() {
  for (const char* type : kTypes) {
    GAppInfo* info = g_app_info_get_default_for_type(type, FALSE);
    const bool ours = info && std::string(g_app_info_get_id(info)) == kDesktopId;
    if (info) g_object_unref(info);
    if (!ours) return false;
  }
  return true;
}

}  // namespace

// Installed on the first call and shared from then on, so launches not taken by one test are seen
// by the next in the same process.
DefaultHandler& DefaultHandler::installed() {
  static DefaultHandler handler;
  return handler;
}

DefaultHandler::DefaultHandler() {
  // The desktop's lookup reads these folders, which the window tests' main made private.
  const std::string data = g_get_user_data_dir();
  const std::string config = g_get_user_config_dir();
  // Checked before anything is written, so a real user's defaults are not replaced. On failure
  // record_ stays empty, which take_launches reads as not installed.
  if (!std::string(g_get_home_dir()).starts_with(g_get_tmp_dir()) || !data.starts_with(g_get_home_dir()) ||
      !config.starts_with(g_get_home_dir())) {
    ADD_FAILURE() << "the tests' home is not a private one: " << g_get_home_dir();
    return;
  }
  record_ = data + "/celdor-test-handler/launches";
  const std::string program = data + "/celdor-test-handler/handler";
  write(record_, "");
  // One line per argument, appended, so earlier launches stay in the record.
  write(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record_ + "'\n");
  // Without the execute permission the desktop entry's Exec line could not start the script.
  chmod(program.c_str(), 0755);

  std::string mime_types;
  std::string defaults = "[Default Applications]\n";
  for (const char* type : kTypes) {
    mime_types += std::string(type) + ";";
    defaults += std::string(type) + "=" + kDesktopId + "\n";
  }
  write(data + "/applications/" + kDesktopId, "[Desktop Entry]\nType=Application\nName=Celdor test handler\nExec=" +
                                                  program + " %u\nMimeType=" + mime_types + "\nNoDisplay=true\n");
  write(config + "/mimeapps.list", defaults);
  // The desktop's lookup notices new entries through file monitors, a moment later.
  if (!run_until(lookup_names_handler, 10s)) ADD_FAILURE() << "the desktop does not name the test handler";
}

std::vector<std::string> DefaultHandler::take_launches() {
  if (record_.empty()) return {};  // not installed
  // The record only grows (the handler appends to it), so nothing written meanwhile is lost.
  std::ifstream in(record_);
  std::vector<std::string> launches;
  std::size_t line_number = 0;
  // A last line without its line break sets eof and is left out: the handler may still be writing
  // it, and the next call picks it up whole.
  for (std::string line; std::getline(in, line) && !in.eof(); ++line_number)
    if (line_number >= taken_) launches.push_back(line);
  // With 2 lines taken and 3 in the file, only the line at index 2 is returned and taken_ becomes
  // 3.
  taken_ += launches.size();
  return launches;
}

}  // namespace celdor::test
