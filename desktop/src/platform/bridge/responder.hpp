// Answers one page call exactly once, from any thread; the answer is always delivered on the
// main thread.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/bridge/payload_file.hpp"

namespace celdor::platform {

struct Answer {
  bool ok = false;       // resolve (true) or reject (false)
  bool is_json = false;  // payload is JSON text; otherwise it is a plain string value
  std::string payload;
  PayloadFile file{};  // or, for a big one, the file that holds it (see Responder::Prepare)
};

class Responder {
 public:
  // `deliver` receives the one answer on the main thread. It may own what the answer needs (the
  // message it replies to), so it is moved, never copied.
  using Deliver = std::move_only_function<void(Answer)>;
  // Runs on the thread that answers, before the answer goes to the main thread: the place for
  // work on a big answer that the main thread should not do.
  using Prepare = void (*)(Answer&);

  Responder(std::string command, Deliver deliver, Prepare prepare = nullptr);
  Responder(Responder&&) noexcept;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  // A responder dropped without answering rejects its call, so no page waits forever.
  ~Responder();

  void resolve(const nlohmann::json& value);
  // Resolves with a string value without encoding it as JSON first (large documents).
  void resolve_string(std::string text);
  void resolve_null();
  // Rejects with `message` as a string value.
  void reject(std::string message);
  // Rejects with what `error`, an exception that its handler let out, says: its what(), or
  // "Command {} failed" for one that is no std::exception.
  void reject_thrown(const std::exception_ptr& error);

  bool answered() const;

 private:
  void answer(Answer answer);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace celdor::platform
