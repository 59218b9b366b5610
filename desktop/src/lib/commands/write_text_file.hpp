// write_text_file: storing a whole document.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace celdor {

// {system error text}; the path is not part of it.
inline constexpr const char* kWriteFailed = "Écriture impossible : {}";

// Replaces the file at `path` with `content`, byte for byte; a failure leaves any previous content
// as it was. Fails with kWriteFailed.
std::expected<std::monostate, std::string> write_text_file(const std::string& path, std::string_view content);

}  // namespace celdor
