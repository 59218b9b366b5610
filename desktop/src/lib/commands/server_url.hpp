// get_server_url: the editor's address, from the environment, the user's config file or the
// built-in default, worked out anew on every call.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace celdor {

std::string get_server_url();

// From now until the program ends, `url` wins over the variable, the file and the default; an
// empty one gives them back their place. The connection page's "for this run" connection.
void set_server_url_for_this_run(std::string url);

// Where the address get_server_url gives comes from, for the connection page to tell the user.
struct ServerUrlChoice {
  std::string url;
  std::string source;  // "run" (set_server_url_for_this_run), "variable" (KELVANTO_SERVER_URL), "file" or "default"
  std::string file;    // the config file's path, whichever source won
};

ServerUrlChoice describe_server_url();

}  // namespace celdor

namespace celdor {

inline void to_json(nlohmann::json& json, const ServerUrlChoice& choice) {
  json = {{"url", choice.url}, {"source", choice.source}, {"file", choice.file}};
}

}  // namespace celdor
