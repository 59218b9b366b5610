/*
 * Builds the connection page's view of the start-up document from the path AppState keeps for
 * good, which leaves the path open_from_arg takes untouched. The file's start is read again for
 * each part asked for, so two parts can come from different states of the file.
 */
#include "lib/commands/startup_document_view.hpp"

#include <glib.h>

#include "lib/commands/read_text_file.hpp"
#include "lib/files/whole_file_read.hpp"
#include "lib/offline_view/document_view.hpp"
#include "lib/text/message.hpp"
#include "lib/text/path_text.hpp"
#include "platform/core/gobject_ptr.hpp"

namespace celdor {
namespace {

// The path as typed, made absolute against the working folder: the file manager and the page name
// it whole.
std::string absolute(const std::string& path) {
  // The null base means the working folder at the time of the call: "notes.md" in /home/u gives
  // "/home/u/notes.md".
  const platform::GCharPtr canonical(g_canonicalize_filename(path.c_str(), nullptr));
  return canonical.get();
}

}  // namespace

std::expected<std::optional<nlohmann::json>, std::string> view_startup_document(const AppState& state,
                                                                                std::size_t part) {
  const auto& path = state.started_with();
  if (!path) return std::nullopt;
  auto read = read_file_start(*path, kViewedBytes);
  if (!read) return std::unexpected(fill_message(kReadFailed, {*path, read.error().text}));

  const std::string location = absolute(*path);
  // Split from the absolute path, since a bare "notes.md" would give "." as its folder.
  const platform::GCharPtr name(g_path_get_basename(location.c_str()));
  const platform::GCharPtr folder(g_path_get_dirname(location.c_str()));
  const DocumentKind kind = document_kind(*path);
  ViewPart view = render_document_part(read->bytes, kind, part);

  nlohmann::json answer = nlohmann::json::object();
  answer["name"] = path_text(name.get());
  answer["folder"] = path_text(folder.get());
  answer["size"] = read->size;
  answer["modified"] = read->modified_ms;
  answer["kind"] = kind_name(kind);
  answer["slices"] = std::move(view.slices);
  answer["shown"] = view.shown_until;
  answer["total"] = view.total;
  answer["more"] = view.more;
  // Said with the last part only: while more parts follow, a file cut at kViewedBytes still gives
  // false here.
  answer["unread"] = !read->whole && !view.more;
  return answer;
}

std::optional<std::string> startup_document_location(const AppState& state) {
  const auto& path = state.started_with();
  if (!path) return std::nullopt;
  return absolute(*path);
}

}  // namespace celdor
