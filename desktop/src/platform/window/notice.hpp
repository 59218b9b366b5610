// A short message of the program's own at the foot of a window's page, such as a blocked or a
// finished download, with buttons for what the user may do next; it goes by itself after a few
// seconds, or when closed (its button or Escape).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

class Notice {
 public:
  struct Action {
    std::string label;
    std::function<void()> run;
  };

  // Adds the (hidden) notice over `overlay`'s main child; Escape in `window` closes it.
  Notice(GtkWindow* window, GtkOverlay* overlay);
  ~Notice();
  Notice(const Notice&) = delete;
  Notice& operator=(const Notice&) = delete;

  // Shows `text`, replacing what was shown; each action is a button that also closes the notice.
  void show(const std::string& text, std::vector<Action> actions = {});

  // What the window shows now; empty when nothing is shown.
  std::string text() const;
  // The labels of the buttons shown now, in order.
  std::vector<std::string> action_labels() const;
  // Runs the shown action labelled `label`, as its button does; false when there is none.
  bool activate(const std::string& label);

 private:
  static gboolean on_timeout(gpointer self);
  static void on_response(GtkInfoBar*, int response, gpointer self);
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  void hide();

  GObjectPtr<GtkWindow> window_;
  GObjectPtr<GtkInfoBar> bar_;  // the window may destroy it first
  GObjectPtr<GtkLabel> label_;
  std::vector<Action> actions_;
  std::vector<GtkWidget*> buttons_;  // the actions' buttons, in the bar's action area
  guint timeout_ = 0;
};

}  // namespace celdor::platform
