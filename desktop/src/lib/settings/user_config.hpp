// The user's own configuration file, ~/.config/kelvanto-celdor/config.json: where it is and what
// it says. The program only reads it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace celdor {

// ~/.config/kelvanto-celdor/config.json for the given HOME (no separator doubled; empty stays relative).
std::string config_file_path(std::string_view home);

// The file's JSON object, read now; nothing when HOME is unset, or the file is missing, not UTF-8,
// or not exactly one JSON object.
std::optional<nlohmann::json> read_user_config();

// Whether the server's pages may share the grants of the program's own pages: yes unless the file
// says "server_grants": false (any other value counts as absent).
bool server_grants_enabled();

}  // namespace celdor
