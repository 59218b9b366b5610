#include "platform/core/system_error.hpp"

#include <cstring>

namespace celdor::platform {

std::string system_error_text(int error_number) {
  // strerror is not thread-safe; strerror_r (GNU form) is.
  char buffer[256];
  const char* description = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(description) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace celdor::platform
