/*
 * Copies the embedded script bytes into a string by their given size, so the array needs no NUL at
 * its end.
 */
#include "platform/core_services/framework_script.hpp"

#include <cstddef>

namespace celdor::generated {
extern const unsigned char framework_script[];
extern const std::size_t framework_script_size;
}  // namespace celdor::generated

namespace celdor::platform {

std::string framework_script() {
  return {reinterpret_cast<const char*>(generated::framework_script), generated::framework_script_size};
}

}  // namespace celdor::platform
