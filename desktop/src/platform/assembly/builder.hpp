// Assembles an application: services, state, the command dispatcher; then builds or runs it.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "platform/assembly/context.hpp"
#include "platform/core/state_registry.hpp"
#include "platform/services/service.hpp"
#include "platform/window/server_origin.hpp"

namespace celdor::platform {

class Application;

class Builder {
 public:
  Builder& service(std::unique_ptr<Service> service);

  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    state_.manage(std::move(value));
    return *this;
  }

  // `run_in_order` names the dispatcher's commands that run off the main thread, on a lane of
  // their window's own: each after the one called before it, answered in the same order, while
  // the window draws and the other calls are answered on the spot.
  Builder& dispatcher(CommandDispatcher dispatcher, std::vector<std::string> run_in_order = {});

  // Lets each window trust the server its first page sends it to, when `enabled` says so at that
  // moment (see server_origin.hpp). Without it no server is ever trusted.
  Builder& server_grants(ServerOrigin::Enabled enabled);

  // Creates the application and opens its windows. The window toolkit must be initialised.
  std::expected<std::unique_ptr<Application>, std::string> build(Context context) &&;

  // Initialises the window toolkit, builds the application and processes events until its last
  // window closes. An error describes why the application could not be created or run.
  std::expected<void, std::string> run(Context context) &&;

 private:
  std::vector<std::unique_ptr<Service>> services_;
  StateRegistry state_;
  CommandDispatcher dispatcher_;
  std::vector<std::string> run_in_order_;
  ServerOrigin::Enabled server_grants_;
};

}  // namespace celdor::platform
