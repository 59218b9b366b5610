#include "platform/core/paths.hpp"

#include <glib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/gobject_ptr.hpp"

#ifndef CELDOR_WEB_EXTENSION_DIR
#error "CELDOR_WEB_EXTENSION_DIR must name the extension folder relative to the executable's folder"
#endif

namespace celdor::platform {

std::optional<std::string> web_extension_dir() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const auto dir = (executable.parent_path() / CELDOR_WEB_EXTENSION_DIR).lexically_normal();
  if (!std::filesystem::is_directory(dir, error)) return std::nullopt;
  return dir.string();
}

std::optional<std::string> web_data_dir(const std::string& identifier) {
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
  const char* data_home = g_getenv("XDG_DATA_HOME");
  if (data_home && g_path_is_absolute(data_home)) return GCharPtr(g_build_filename(data_home, identifier.c_str(), nullptr)).get();
  const char* home = g_getenv("HOME");
  if (home && *home) return GCharPtr(g_build_filename(home, ".local", "share", identifier.c_str(), nullptr)).get();
  return std::nullopt;
}

}  // namespace celdor::platform
