// The downloads a window may start without a gesture of its own: one was admitted by a response
// decision and has not started yet, or the user asked for one from the window's own menu. Each is
// good for one download, for as long as the gesture that granted it lasts.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>

namespace celdor::platform {

class DownloadCredits {
 public:
  using Clock = std::chrono::steady_clock;
  // A window is named by its web view; the address is never followed.
  using WindowKey = const void*;

  explicit DownloadCredits(Clock::duration lifetime) : lifetime_(lifetime) {}

  // One more download for `window`, granted at `now`.
  void grant(WindowKey window, Clock::time_point now = Clock::now());
  // Spends one of `window`'s downloads. False when it has none left, or when the last was granted
  // longer ago than the lifetime: then none is left.
  bool spend(WindowKey window, Clock::time_point now = Clock::now());
  // Forgets `window`, which has closed: a window made later at the same address starts with nothing.
  void forget(WindowKey window) { credits_.erase(window); }
  // The windows that have been granted something and are not forgotten yet.
  std::size_t windows() const { return credits_.size(); }

 private:
  struct Credit {
    int count = 0;
    Clock::time_point last{};
  };
  Clock::duration lifetime_;
  std::map<WindowKey, Credit> credits_;
};

}  // namespace celdor::platform
