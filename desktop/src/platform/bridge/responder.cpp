/*
 * Carries one answer per call from the thread that has it to the deliver callback on the main
 * thread. The resolve and reject variants build an Answer and meet in answer(), which lets the
 * first through and drops later ones. Destruction and move assignment reject a call still open by
 * the same path.
 */
#include "platform/bridge/responder.hpp"

#include "platform/bridge/invoke.hpp"
#include "platform/core/exception_text.hpp"
#include "platform/core/main_thread.hpp"

namespace celdor::platform {
std::string not_found_message(std::string_view command) { return "Command " + std::string(command) + " not found"; }

struct Responder::State {
  std::string command;
  Deliver deliver;
  Prepare prepare = nullptr;
  bool answered = false;
};

Responder::Responder(std::string command, Deliver deliver, Prepare prepare)
    : state_(std::make_unique<State>(State{std::move(command), std::move(deliver), prepare, false})) {}
Responder::Responder(Responder&&) noexcept = default;
Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // Replacing the state would silently lose its open call, so that call is rejected first.
    if (state_ && !state_->answered) reject("Command " + state_->command + " was not answered");
    state_ = std::move(other.state_);
  }
  return *this;
}

Responder::~Responder() {
  if (state_ && !state_->answered) reject("Command " + state_->command + " was not answered");
}

// A moved-from responder has no state and counts as answered.
bool Responder::answered() const { return !state_ || state_->answered; }

void Responder::resolve(const nlohmann::json& value) {
  // Invalid UTF-8 is replaced rather than making dump throw, so the call still gets its answer.
  answer(
      {.ok = true, .is_json = true, .payload = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}
void Responder::resolve_string(std::string text) { answer({.ok = true, .is_json = false, .payload = std::move(text)}); }
void Responder::resolve_null() { answer({.ok = true, .is_json = true, .payload = "null"}); }
void Responder::reject(std::string message) { answer({.ok = false, .is_json = false, .payload = std::move(message)}); }
void Responder::reject_thrown(const std::exception_ptr& error) {
  if (!state_) return;
  auto text = exception_text(error);
  reject(text ? std::move(*text) : "Command " + state_->command + " failed");
}

void Responder::answer(Answer answer) {
  if (!state_ || state_->answered) return;
  // Set before the callbacks run, so a second answer made from inside one is dropped.
  state_->answered = true;
  if (state_->prepare) state_->prepare(answer);
  if (on_main_thread()) {
    state_->deliver(std::move(answer));
    return;
  }
  // The callback leaves with the answer, so the responder may be destroyed before this task runs.
  post_to_main_thread(
      [deliver = std::move(state_->deliver), answer = std::move(answer)]() mutable { deliver(std::move(answer)); });
}

}  // namespace celdor::platform
