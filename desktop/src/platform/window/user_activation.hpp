// Whether the user has just clicked or typed in a web view: the toolkit's own input events, which
// no page can make. What a page may do only at the user's request (download, print) spends one.
#pragma once

#include <gtk/gtk.h>

#include <chrono>

namespace celdor::platform {

class UserActivation {
 public:
  // How long a click or key press stays good for.
  static constexpr std::chrono::seconds kLifetime{10};

  explicit UserActivation(GtkWidget* view);
  ~UserActivation();
  UserActivation(const UserActivation&) = delete;
  UserActivation& operator=(const UserActivation&) = delete;

  // True once per click or key press of the last kLifetime; it is spent.
  bool consume();
  // Whether the user clicked or typed in the last kLifetime, spent or not.
  bool is_recent() const;

 private:
  static gboolean on_input(GtkWidget*, GdkEvent* event, gpointer self);

  GtkWidget* view_;  // a reference is held
  bool pending_ = false;
  std::chrono::steady_clock::time_point when_{};
};

}  // namespace celdor::platform
