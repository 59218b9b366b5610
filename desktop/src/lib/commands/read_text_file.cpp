/*
 * Reads through read_whole_text_file and turns its error into the kReadFailed message, naming the
 * path as given.
 */
#include "lib/commands/read_text_file.hpp"

#include "lib/files/whole_file_read.hpp"
#include "lib/text/message.hpp"

namespace celdor {

std::expected<std::string, std::string> read_text_file(const std::string& path) {
  auto text = read_whole_text_file(path);
  if (!text) return std::unexpected(fill_message(kReadFailed, {path, text.error().text}));
  return std::move(*text);
}

}  // namespace celdor
