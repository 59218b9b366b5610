// read_text_file: a whole UTF-8 document, as text.
#pragma once

#include <expected>
#include <string>

namespace celdor {

// {path as given} and the system error text.
inline constexpr const char* kReadFailed = "Lecture impossible de {} : {}";

// The whole content of the file at `path`, which must be UTF-8. Fails with kReadFailed.
std::expected<std::string, std::string> read_text_file(const std::string& path);

}  // namespace celdor
