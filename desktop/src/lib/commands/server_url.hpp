// get_server_url: the editor's address, from the environment, the user's config file or the
// built-in default, worked out anew on every call.
#pragma once

#include <string>

namespace celdor {

std::string get_server_url();

// ~/.config/kelvanto-celdor/config.json for the given HOME (no separator doubled; empty stays relative).
std::string config_file_path(std::string_view home);

}  // namespace celdor
