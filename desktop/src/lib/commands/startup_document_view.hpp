// What the program's own connection page shows of the document the program was started with,
// while the editor cannot be reached: read from the disk as it is now, rendered read-only, and
// never taken, so that the editor's open_from_arg still hands it over whole when it comes back.
#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "lib/app_state.hpp"

namespace celdor {

// How much of a document is read for the view: a bigger one shows this much, and says so.
inline constexpr std::size_t kViewedBytes = std::size_t{64} << 20;

// Part `part` of the view of the start-up document: {name, folder, size, modified (ms since
// 1970), kind ("markdown", "csv", "text"), slices (HTML), shown, total, more, unread}, or
// nothing without a start-up document. `unread`: the file goes on past kViewedBytes. Fails with
// the read's error text (kReadFailed).
std::expected<std::optional<nlohmann::json>, std::string> view_startup_document(const AppState& state,
                                                                                std::size_t part);

// The start-up document's absolute path, for the file manager to show; nothing without one.
std::optional<std::string> startup_document_location(const AppState& state);

}  // namespace celdor
