// The application's one shared state: the document the program was started with.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace celdor {

class AppState {
 public:
  explicit AppState(std::optional<std::string> startup_path) : startup_path_(std::move(startup_path)) {}

  // Moves the start-up document's path out, leaving nothing: only the first taker receives it.
  // The lock is held for the move alone, never while a file is touched.
  std::optional<std::string> take_startup_path() {
    std::lock_guard lock(mutex_);
    return std::exchange(startup_path_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> startup_path_;
};

}  // namespace celdor
