#include "platform/assets/assets.hpp"

#include <algorithm>

#include "platform/assets/brotli.hpp"

namespace celdor::platform {

std::expected<AssetContent, std::string> Assets::open(std::string_view path) const {
  // Exact match only: the set is fixed, so there is nothing to normalise and no way out of it.
  auto it = std::ranges::find(assets_, path, &EmbeddedAsset::key);
  if (it == assets_.end()) return std::unexpected("asset not found");
  auto bytes = brotli_decompress(it->brotli);
  if (!bytes) return std::unexpected(bytes.error());
  return AssetContent{it->mime_type, std::move(*bytes)};
}

}  // namespace celdor::platform
