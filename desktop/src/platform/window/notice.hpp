// A short message of the program's own over the top of a window's page, such as a blocked
// download; it goes by itself after a few seconds, or when closed.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace celdor::platform {

class Notice {
 public:
  // Adds the (hidden) notice over `overlay`'s main child.
  explicit Notice(GtkOverlay* overlay);
  ~Notice();
  Notice(const Notice&) = delete;
  Notice& operator=(const Notice&) = delete;

  void show(const std::string& text);

  // What the window shows now; empty when nothing is shown.
  std::string text() const;

 private:
  static gboolean on_timeout(gpointer self);
  static void on_response(GtkInfoBar*, int, gpointer self);
  void hide();

  GtkInfoBar* bar_;  // owned by the overlay
  GtkLabel* label_;
  guint timeout_ = 0;
};

}  // namespace celdor::platform
