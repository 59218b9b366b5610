#include "lib/settings/user_config.hpp"

#include <cstdlib>

#include "lib/files/whole_file_read.hpp"
#include "lib/text/utf8.hpp"
#include "platform/core/strict_json.hpp"

namespace celdor {

std::string config_file_path(std::string_view home) {
  constexpr std::string_view relative = ".config/kelvanto-celdor/config.json";
  std::string path(home);
  if (!path.empty() && !path.ends_with('/')) path += '/';
  return path += relative;
}

std::optional<nlohmann::json> read_user_config() {
  const char* home = std::getenv("HOME");
  if (!home || !is_utf8(home)) return std::nullopt;
  const std::string path = config_file_path(home);

  // Missing, unreadable or not UTF-8: as if there were none.
  const auto text = read_whole_text_file(path);
  if (!text) return std::nullopt;

  // One JSON value, white space around it and nothing else.
  auto document = platform::read_strict_json(*text);
  if (!document || !document->is_object()) return std::nullopt;
  return document;
}

bool server_grants_enabled() {
  const auto config = read_user_config();
  if (!config) return true;
  const auto member = config->find("server_grants");
  // The comparison is with the JSON boolean, so 0, null or the string "false" leave the grants on.
  return member == config->end() || *member != false;
}

}  // namespace celdor
