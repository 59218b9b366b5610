// The embedded content served under the program's own scheme: a fixed set of Brotli-compressed files.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace celdor::platform {

struct EmbeddedAsset {
  std::string key;                        // "/index.html": a leading slash, nothing normalised
  std::string mime_type;                  // "text/html"
  std::span<const unsigned char> brotli;  // compressed bytes, compiled in
};

struct AssetContent {
  std::string mime_type;
  std::string bytes;
};

class Assets {
 public:
  Assets() = default;
  explicit Assets(std::vector<EmbeddedAsset> assets) : assets_(std::move(assets)) {}

  void add(EmbeddedAsset asset) { assets_.push_back(std::move(asset)); }

  // The asset whose key equals `path` exactly, decompressed; an error when there is none.
  std::expected<AssetContent, std::string> open(std::string_view path) const;

 private:
  std::vector<EmbeddedAsset> assets_;
};

}  // namespace celdor::platform
