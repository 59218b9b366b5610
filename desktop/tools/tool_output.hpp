// Shared by the build-time generators: reading inputs and writing generated C++ sources.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace celdor::tools {

// Reads a whole file; throws std::runtime_error naming the file on failure.
std::string read_file(const std::string& path);

// Writes `text` to `path` only when it differs, so unchanged outputs do not trigger rebuilds.
void write_if_changed(const std::string& path, std::string_view text);

// `extern const unsigned char name[]` and `extern const std::size_t name_size` in celdor::generated.
std::string byte_array_definition(std::string_view name, std::span<const unsigned char> bytes);

// A C++ string literal holding `text` exactly (every byte escaped where needed).
std::string cpp_string_literal(std::string_view text);

}  // namespace celdor::tools
