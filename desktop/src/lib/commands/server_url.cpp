#include "lib/commands/server_url.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "lib/build_settings.hpp"
#include "lib/text/utf8.hpp"
#include "lib/text/white_space.hpp"

namespace celdor {
namespace {

std::optional<std::string> non_empty_trimmed(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> from_environment() {
  const char* value = std::getenv("KELVANTO_SERVER_URL");
  if (!value || !is_utf8(value)) return std::nullopt;
  return non_empty_trimmed(value);
}

std::optional<std::string> from_config_file() {
  const char* home = std::getenv("HOME");
  if (!home || !is_utf8(home)) return std::nullopt;
  const std::string path = config_file_path(home);

  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  gchar* contents = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &size, nullptr)) return std::nullopt;
  const std::string text(contents, size);
  g_free(contents);
  if (!is_utf8(text)) return std::nullopt;

  // One JSON value, white space around it and nothing else.
  const auto document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) return std::nullopt;  // also a parse failure (discarded)
  auto member = document.find("server_url");
  if (member == document.end() || !member->is_string()) return std::nullopt;
  return non_empty_trimmed(member->get_ref<const std::string&>());
}

}  // namespace

std::string config_file_path(std::string_view home) {
  constexpr std::string_view relative = ".config/kelvanto-celdor/config.json";
  std::string path(home);
  if (!path.empty() && !path.ends_with('/')) path += '/';
  return path += relative;
}

std::string get_server_url() {
  if (auto url = from_environment()) return *url;
  if (auto url = from_config_file()) return *url;
  return std::string(kDefaultServerUrl);
}

}  // namespace celdor
