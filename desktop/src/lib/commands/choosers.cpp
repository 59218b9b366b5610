/*
 * Each pick function builds a request for its mode, waits on the chooser service and turns the
 * answer into a path, a cancellation or an error message. Two kinds of absence stay apart: an
 * empty outer optional means the wait was abandoned, an empty optional inside PickResult means the
 * user cancelled.
 */
#include "lib/commands/choosers.hpp"

#include "lib/text/file_url.hpp"
#include "lib/text/message.hpp"
#include "lib/text/path_text.hpp"

namespace celdor {
namespace {

// Tests only for the abandoned wait; a cancelled chooser still goes through pick_answer.
std::optional<PickResult> pick(platform::FileChooserService& chooser, platform::ChooserRequest request) {
  auto answer = chooser.choose(std::move(request));
  if (!answer) return std::nullopt;
  return pick_answer(*answer);
}

}  // namespace

// No title and no start folder: the chooser shows its own for the mode and opens where it opens.
platform::ChooserRequest directory_request() {
  platform::ChooserRequest request;
  request.mode = platform::ChooserMode::folder;
  return request;
}

platform::ChooserRequest open_request() {
  platform::ChooserRequest request;
  request.mode = platform::ChooserMode::open;
  request.filters = {{"Fichiers tableur", {"table.md", "md", "markdown", "txt", "csv"}}};
  return request;
}

platform::ChooserRequest save_request(std::string filename) {
  platform::ChooserRequest request;
  request.mode = platform::ChooserMode::save;
  request.filters = {{"Excel", {"xls"}}};
  request.suggested_name = std::move(filename);
  return request;
}

PickResult pick_answer(const platform::ChooserAnswer& answer) {
  if (!answer) return std::nullopt;
  // Returned before any URL decoding, so a '%' in a plain path stays literal.
  if (answer->kind == platform::ChosenItem::Kind::path) return answer->text;
  auto path = local_path_from_url(answer->text);
  if (!path) return std::unexpected(fill_message(kInvalidPath, {kNotAPath}));
  // A decoded URL can hold bytes that are not UTF-8, which path_text replaces with U+FFFD.
  return path_text(*path);
}

std::optional<PickResult> pick_directory(platform::FileChooserService& chooser) {
  return pick(chooser, directory_request());
}

std::optional<PickResult> pick_open_path(platform::FileChooserService& chooser) {
  return pick(chooser, open_request());
}

std::optional<PickResult> pick_save_path(platform::FileChooserService& chooser, std::string filename) {
  return pick(chooser, save_request(std::move(filename)));
}

}  // namespace celdor
