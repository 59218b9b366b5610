// How much one page call may carry, checked in the web process before anything crosses to the
// UI process, and again there before anything is decoded. Header-only: both halves use it.
#pragma once

#include <cstddef>
#include <string>

namespace celdor::platform {

// A call's body, JSON text or raw bytes: room for a 64 MiB document even when most of its
// characters must be escaped in JSON.
inline constexpr std::size_t kMaxCallBodyBytes = std::size_t{256} << 20;

// The calling document's address, its fragment left out (the page's own, never who it is).
inline constexpr std::size_t kMaxCallerAddressBytes = std::size_t{64} << 10;

inline std::string body_too_large_message(std::size_t size) {
  return "the arguments are too large to send: " + std::to_string(size) + " bytes, at most " +
         std::to_string(kMaxCallBodyBytes);
}

inline std::string address_too_long_message(std::size_t size) {
  return "the page's address is too long to call from: " + std::to_string(size) + " bytes, at most " +
         std::to_string(kMaxCallerAddressBytes);
}

}  // namespace celdor::platform
