// How long the UI process's main loop stops turning while a page saves or reads a big document, or
// while a big download is put in place: the window neither draws nor takes input meanwhile.
#pragma once

#include <glib.h>

#include <chrono>
#include <vector>

#include "stats.hpp"

namespace celdor::bench {

// A timer that asks to run every millisecond, at a priority above the window's drawing, notes the
// longest gap between two of its turns.
class StallWatch {
 public:
  StallWatch();
  ~StallWatch();
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;

  double longest_ms() const { return longest_ms_; }
  // Forgets what it noted: the longest gap from now on.
  void restart();

 private:
  static gboolean on_tick(gpointer self);
  guint timer_ = 0;
  std::chrono::steady_clock::time_point last_;
  double longest_ms_ = 0;
};

// The longest stall while a page saves, then reads, 64 MiB: with the application as it runs (file
// work on the window's lane) against the same application with every command on the main thread.
// Then the longest stall as a finished 64 MiB download is put in place, against its commit on the
// main thread.
void measure_stalls(std::vector<Row>& rows);

}  // namespace celdor::bench
