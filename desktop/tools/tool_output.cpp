/*
 * Moves whole files in and out in binary mode, so bytes and line ends pass unchanged, and builds
 * C++ source text in memory for the generators to write.
 */
#include "tool_output.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace celdor::tools {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  // An empty file sets the failure bit on `out`, yet str() still gives an empty string.
  out << in.rdbuf();
  return out.str();
}

void write_if_changed(const std::string& path, std::string_view text) {
  std::ifstream existing(path, std::ios::binary);
  if (existing) {
    std::ostringstream old;
    old << existing.rdbuf();
    if (old.str() == text) return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Flushing here brings out errors that the destructor would swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string byte_array_definition(std::string_view name, std::span<const unsigned char> bytes) {
  std::string out;
  // Without extern, a const at namespace scope would be invisible to other sources.
  out += "extern const unsigned char ";
  out += name;
  out += "[] = {";
  char hex[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) out += "\n  ";
    std::snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
    out += hex;
  }
  // C++ has no zero-length arrays, so empty input gets one element while _size stays 0.
  if (bytes.empty()) out += "0";
  out += "\n};\nextern const std::size_t ";
  out += name;
  out += "_size = " + std::to_string(bytes.size()) + ";\n";
  return out;
}

// A question mark is written as \077, so no trigraph can form.
std::string cpp_string_literal(std::string_view text) {
  std::string out = "\"";
  char hex[8];
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += static_cast<char>(c);
    } else {
      // Octal escapes stop after three digits, unlike hex ones.
      std::snprintf(hex, sizeof hex, "\\%03o", c);
      out += hex;
    }
  }
  return out + "\"";
}

}  // namespace celdor::tools
