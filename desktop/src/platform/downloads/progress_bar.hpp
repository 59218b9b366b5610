// A download that takes a while shows itself at the foot of the window: its name, how much has
// come of how much (in French units), a bar, and a button that cancels it. A transfer that gets
// no byte for a few seconds says it is waiting.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

// The program's own words for it.
inline constexpr const char* kProgressOf = "{} sur {} — {}\u00a0%";
inline constexpr const char* kProgressStalled = "{} — en attente du serveur…";

// `bytes` in French: "512 octets", "12,3 ko", "45,0 Mo", "1,2 Go" (powers of 1000).
std::string french_size(std::uint64_t bytes);

class ProgressBar {
 public:
  // No byte for this long, and the bar says the transfer waits.
  static constexpr std::chrono::seconds kStalledAfter{5};

  // Adds the (hidden) bar over `overlay`'s main child; `cancel` runs when the user asks to stop.
  ProgressBar(GtkOverlay* overlay, const std::string& name, std::function<void()> cancel);
  ~ProgressBar();  // removes it
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // `received` bytes of `total`, 0 when the size is not known.
  void show(std::uint64_t received, std::uint64_t total);

  // What it says now under the name.
  std::string status() const;

 private:
  static void on_cancel(GtkButton*, gpointer self);
  static gboolean on_tick(gpointer self);
  void update_text();

  GObjectPtr<GtkWidget> box_;  // the window may destroy it first
  GtkLabel* status_;
  GtkProgressBar* bar_;
  GtkButton* cancel_;
  std::function<void()> on_cancel_;
  std::uint64_t received_ = 0;
  std::uint64_t total_ = 0;
  std::chrono::steady_clock::time_point last_byte_ = std::chrono::steady_clock::now();
  guint tick_ = 0;
};

}  // namespace celdor::platform
