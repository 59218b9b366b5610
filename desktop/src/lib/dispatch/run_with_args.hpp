// Running a command with the string arguments of a call, answering the call with its result.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "lib/dispatch/answer.hpp"
#include "platform/bridge/args.hpp"
#include "platform/bridge/invoke.hpp"

namespace celdor {

// Takes the arguments named by `keys`, in order, and runs `command` with them; the first argument
// that cannot be taken rejects the call and the command does not run.
template <std::size_t N, class Command>
void run_with_args(platform::Invoke& call, const std::array<std::string_view, N>& keys, Command&& command) {
  std::array<std::string, N> values;
  for (std::size_t i = 0; i < N; ++i) {
    auto value = platform::take_string_arg(call, keys[i]);
    if (!value) {
      call.responder.reject(std::move(value.error()));
      return;
    }
    values[i] = std::move(*value);
  }
  send(call.responder, std::apply(std::forward<Command>(command), std::move(values)));
}

}  // namespace celdor
