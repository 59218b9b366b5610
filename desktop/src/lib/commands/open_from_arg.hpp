// open_from_arg: the document the program was started with, handed over once.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "lib/app_state.hpp"

namespace celdor {

struct StartupDocument {
  std::string path;     // as typed on the command line
  std::string content;  // the whole text

  bool operator==(const StartupDocument&) const = default;
};

// The start-up document on the first call, nothing afterwards. The path is taken out before the
// file is read, so a failed read uses it up too. Fails with kReadFailed (read_text_file.hpp).
//
// AppState's mutex cannot be left abandoned (std::mutex has no poisoned state), so there is no
// lock failure to report.
std::expected<std::optional<StartupDocument>, std::string> open_from_arg(AppState& state);

}  // namespace celdor
