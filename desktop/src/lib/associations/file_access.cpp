#include "lib/associations/file_access.hpp"

#include <cerrno>

#include "lib/files/whole_file_read.hpp"

namespace celdor {

std::expected<std::string, std::string> read_text_or_empty(const std::string& path) {
  auto text = read_whole_text_file(path);
  if (text) return std::move(*text);
  const int error = text.error().error_number;
  if (error == ENOENT || error == ENOTDIR) return std::string();
  return std::unexpected(std::move(text.error().text));
}

}  // namespace celdor
