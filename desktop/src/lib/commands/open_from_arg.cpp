/*
 * Takes the start-up path out of the application state and pairs it with the file's text, passing
 * a read failure on unchanged.
 */
#include "lib/commands/open_from_arg.hpp"

#include "lib/commands/read_text_file.hpp"

namespace celdor {

std::expected<std::optional<StartupDocument>, std::string> open_from_arg(AppState& state) {
  std::optional<std::string> path = state.take_startup_path();
  if (!path) return std::nullopt;
  auto content = read_text_file(*path);
  if (!content) return std::unexpected(std::move(content.error()));
  return StartupDocument{std::move(*path), std::move(*content)};
}

}  // namespace celdor
