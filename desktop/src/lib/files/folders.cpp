/*
 * Turns the standard library's recursive folder creation into a result carrying error text.
 */
#include "lib/files/folders.hpp"

#include <filesystem>

#include "platform/core/system_error.hpp"

namespace celdor {

using platform::system_error_text;

std::expected<void, std::string> create_folders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // The returned bool is no test: it is false for an existing folder too.
  if (error) return std::unexpected(system_error_text(error.value()));
  return {};
}

}  // namespace celdor
