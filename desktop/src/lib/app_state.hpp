// The application's one shared state: the document the program was started with.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace celdor {

class AppState {
 public:
  explicit AppState(std::optional<std::string> startup_path)
      : startup_path_(startup_path), started_with_(std::move(startup_path)) {}

  // Moves the start-up document's path out, leaving nothing: only the first taker receives it.
  // The lock is held for the move alone, never while a file is touched.
  std::optional<std::string> take_startup_path() {
    std::lock_guard lock(mutex_);
    return std::exchange(startup_path_, std::nullopt);
  }

  // The start-up document's path, taken or not: what the program's own pages may show of it.
  const std::optional<std::string>& started_with() const { return started_with_; }

 private:
  std::mutex mutex_;
  std::optional<std::string> startup_path_;
  const std::optional<std::string> started_with_;
};

}  // namespace celdor
