// The three renderers behind render_document_part, each given the repaired text (valid UTF-8).
#pragma once

#include <cstddef>
#include <string_view>

#include "lib/offline_view/document_view.hpp"

namespace celdor::view {

ViewPart markdown_part(std::string_view text, std::size_t index, const ViewLimits& limits);
ViewPart csv_part(std::string_view text, std::size_t index, const ViewLimits& limits);
ViewPart text_part(std::string_view text, std::size_t index, const ViewLimits& limits);

}  // namespace celdor::view
