// Brotli decompression of the embedded pages.
#pragma once

#include <expected>
#include <span>
#include <string>

namespace celdor::platform {

std::expected<std::string, std::string> brotli_decompress(std::span<const unsigned char> compressed);

}  // namespace celdor::platform
