#include "lib/dispatch/dispatcher.hpp"

#include <array>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "lib/commands/server_url.hpp"
#include "lib/dispatch/answer.hpp"
#include "lib/dispatch/args.hpp"

namespace celdor {
namespace {

using platform::Invoke;

// Takes the arguments named by `keys`, in order, and runs `command` with them; the first argument
// that cannot be taken rejects the call and the command does not run.
template <std::size_t N, class Command>
void run_with_args(Invoke& call, const std::array<std::string_view, N>& keys, Command&& command) {
  std::array<std::string, N> values;
  for (std::size_t i = 0; i < N; ++i) {
    auto value = take_string_arg(call.body, call.command, keys[i]);
    if (!value) {
      call.responder.reject(std::move(value.error()));
      return;
    }
    values[i] = std::move(*value);
  }
  send(call.responder, std::apply(command, std::move(values)));
}

using Handler = void (*)(Invoke&);

const std::unordered_map<std::string_view, Handler>& command_table() {
  static const std::unordered_map<std::string_view, Handler> table = {
      {"get_server_url", [](Invoke& call) { send(call.responder, get_server_url()); }},
  };
  return table;
}

}  // namespace

bool dispatch(Invoke& call) {
  const auto& table = command_table();
  auto it = table.find(call.command);
  if (it == table.end()) return false;
  it->second(call);
  return true;
}

}  // namespace celdor
