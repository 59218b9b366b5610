// get_server_url: the editor's address, from the environment, the user's config file or the
// built-in default, worked out anew on every call.
#pragma once

#include <string>

namespace celdor {

std::string get_server_url();

}  // namespace celdor
