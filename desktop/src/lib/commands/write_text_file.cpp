/*
 * Hands the write to write_whole_file and wraps its error text in kWriteFailed; success carries
 * std::monostate, which is answered as null.
 */
#include "lib/commands/write_text_file.hpp"

#include "lib/files/whole_file_write.hpp"
#include "lib/text/message.hpp"

namespace celdor {

std::expected<std::monostate, std::string> write_text_file(const std::string& path, std::string_view content) {
  if (auto written = write_whole_file(path, content); !written)
    return std::unexpected(fill_message(kWriteFailed, {written.error()}));
  return std::monostate{};
}

}  // namespace celdor
