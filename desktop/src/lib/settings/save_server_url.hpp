// save_server_url: the connection page's way to change the server address without editing files.
// It writes "server_url" into the user's config file, keeping the file's other members and its
// permission bits, through a new file renamed over the old one (lib/files/whole_file_write.hpp), so
// that a failure leaves the former file whole.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace celdor {

// The address as saved (white space around it trimmed), or the French reason nothing was written:
// an address that is not an absolute http(s) address, a config file that is not one JSON object
// (it is left for the user to mend rather than lost), or the system's error.
std::expected<std::string, std::string> save_server_url(std::string_view url);

// use_server_url_for_this_run: the connection page's way to reach an address that the environment
// variable keeps the saved one from: the address (trimmed) is used until the program ends, and
// nothing is written. The same French refusal as save_server_url for an address that is not one.
std::expected<std::string, std::string> use_server_url_for_this_run(std::string_view url);

}  // namespace celdor
