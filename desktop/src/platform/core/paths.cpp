/*
 * Works out folders from the running executable's location and from the user's environment. The
 * data and cache lookups share one helper and differ only in variable and fallback; they build a
 * path without creating or checking it, while the extension folder must exist.
 */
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
  // Folds ".." by text alone: /opt/app/bin joined with ../lib/ext becomes /opt/app/lib/ext.
  const auto dir = (executable.parent_path() / CELDOR_WEB_EXTENSION_DIR).lexically_normal();
  if (!std::filesystem::is_directory(dir, error)) return std::nullopt;
  return dir.string();
}

namespace {

// <XDG variable or HOME/fallback>/<identifier>; a relative XDG value is invalid by the
// base-directory rules and is ignored.
std::optional<std::string> user_dir(const char* variable, const char* fallback, const std::string& identifier) {
  const char* base = g_getenv(variable);
  // The returned string is copied before the temporary holder frees the GLib buffer, at the end of
  // this statement.
  if (base && g_path_is_absolute(base)) return GCharPtr(g_build_filename(base, identifier.c_str(), nullptr)).get();
  const char* home = g_getenv("HOME");
  if (home && *home) return GCharPtr(g_build_filename(home, fallback, identifier.c_str(), nullptr)).get();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> web_data_dir(const std::string& identifier) {
  return user_dir("XDG_DATA_HOME", ".local/share", identifier);
}

std::optional<std::string> web_cache_dir(const std::string& identifier) {
  return user_dir("XDG_CACHE_HOME", ".cache", identifier);
}

}  // namespace celdor::platform
