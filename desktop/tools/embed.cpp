// celdor-embed: turns one file into a byte array compiled into the program.
//
//   celdor-embed --name NAME [--brotli] [--define KEY=VALUE]... INPUT OUTPUT.cpp
//
// --define replaces every quoted placeholder "@KEY@" with VALUE as a JSON string literal, which is
// also a valid script string literal; '<', '>' and '&' are escaped so the value can never close a
// <script> element. --brotli stores the result compressed (quality 11).
#include <brotli/encode.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "tool_output.hpp"

namespace {

std::string script_safe_json_string(const std::string& value) {
  std::string json = nlohmann::json(value).dump();
  std::string out;
  for (char c : json) {
    switch (c) {
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default: out += c;
    }
  }
  return out;
}

void substitute(std::string& text, const std::string& key, const std::string& value) {
  const std::string placeholder = "\"@" + key + "@\"";
  const std::string replacement = script_safe_json_string(value);
  std::size_t at = text.find(placeholder);
  if (at == std::string::npos) throw std::runtime_error("placeholder " + placeholder + " not found");
  for (; at != std::string::npos; at = text.find(placeholder, at + replacement.size()))
    text.replace(at, placeholder.size(), replacement);
}

std::vector<unsigned char> brotli_compress(const std::string& text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                             reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

}  // namespace

int main(int argc, char** argv) try {
  std::string name, input, output;
  bool brotli = false;
  std::vector<std::pair<std::string, std::string>> defines;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--name" && i + 1 < argc) {
      name = argv[++i];
    } else if (arg == "--brotli") {
      brotli = true;
    } else if (arg == "--define" && i + 1 < argc) {
      std::string def = argv[++i];
      auto eq = def.find('=');
      if (eq == std::string::npos) throw std::runtime_error("--define needs KEY=VALUE");
      defines.emplace_back(def.substr(0, eq), def.substr(eq + 1));
    } else if (input.empty()) {
      input = arg;
    } else if (output.empty()) {
      output = arg;
    } else {
      throw std::runtime_error("unexpected argument " + arg);
    }
  }
  if (name.empty() || input.empty() || output.empty())
    throw std::runtime_error("usage: celdor-embed --name NAME [--brotli] [--define K=V]... INPUT OUTPUT");

  std::string text = celdor::tools::read_file(input);
  for (const auto& [key, value] : defines) substitute(text, key, value);

  std::vector<unsigned char> bytes =
      brotli ? brotli_compress(text) : std::vector<unsigned char>(text.begin(), text.end());
  std::string source = "// Generated from " + input +
                       " by celdor-embed; do not edit.\n#include <cstddef>\n\nnamespace celdor::generated {\n";
  source += celdor::tools::byte_array_definition(name, bytes);
  source += "}  // namespace celdor::generated\n";
  celdor::tools::write_if_changed(output, source);
  return 0;
} catch (const std::exception& e) {
  std::cerr << "celdor-embed: " << e.what() << '\n';
  return 1;
}
