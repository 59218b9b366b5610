// What a caught exception says, for whoever hears of the failure in place of the code that threw.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace celdor::platform {

// The what() of `error`; nothing when it is no std::exception (or nothing at all).
inline std::optional<std::string> exception_text(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& thrown) {
    return thrown.what();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace celdor::platform
