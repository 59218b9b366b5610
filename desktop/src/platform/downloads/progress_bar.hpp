// A download that takes a while shows itself at the foot of the window: its name, how far it has
// come, and a button that cancels it.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace celdor::platform {

class ProgressBar {
 public:
  // Adds the (hidden) bar over `overlay`'s main child; `cancel` runs when the user asks to stop.
  ProgressBar(GtkOverlay* overlay, const std::string& name, std::function<void()> cancel);
  ~ProgressBar();  // removes it
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // `fraction` from 0 to 1, or below 0 when the size is not known.
  void show(double fraction);

 private:
  static void on_cancel(GtkButton*, gpointer self);

  GtkWidget* box_;  // held
  GtkProgressBar* bar_;
  GtkButton* cancel_;
  std::function<void()> on_cancel_;
};

}  // namespace celdor::platform
