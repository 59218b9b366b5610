// Whether the user has just clicked or typed in a web view, and which document it reached. The
// toolkit's own input events say that the user acted, which no page can make; the web process then
// says which document the event reached (the user's gesture belongs to that document alone). What
// a page may do only at the user's request (download, print, read the clipboard, start the mail
// program) spends one gesture.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <optional>

#include "platform/acl/asking_document.hpp"
#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

class UserActivation {
 public:
  // How long a click or key press stays good for.
  static constexpr std::chrono::seconds kLifetime{10};

  explicit UserActivation(GtkWidget* view);
  ~UserActivation();
  UserActivation(const UserActivation&) = delete;
  UserActivation& operator=(const UserActivation&) = delete;

  // The web process says which document the last gesture reached. Taken only for a gesture the
  // toolkit has just seen, and only the first time.
  void reached(AskingDocument document);

  // Spends the last gesture when it is fresh, not spent yet, and reached a document for which
  // `may` holds; true then.
  bool consume_if(const std::function<bool(const AskingDocument&)>& may);
  // Spends it when it reached the document `token` itself.
  bool consume_by(std::uint64_t token);

  // The document the last fresh gesture reached, spent or not; null when none.
  const AskingDocument* recent_document() const;

 private:
  static gboolean on_input(GtkWidget*, GdkEvent* event, gpointer self);
  bool is_fresh() const;

  GObjectPtr<GtkWidget> view_;
  bool pending_ = false;
  std::chrono::steady_clock::time_point when_{};
  std::optional<AskingDocument> document_;
};

}  // namespace celdor::platform
