// Where the bridge hands the calls it admits: the grant table that judges them, the lanes of the
// calls that run in order, and the road on to the service or command a call names. The
// application is one; the bridge holds this, not the application.
#pragma once

#include <functional>
#include <string_view>

#include "platform/acl/acl.hpp"
#include "platform/bridge/invoke.hpp"

namespace celdor::platform {

class TaskRuntime;

class CallRouter {
 public:
  // Told of every permission decision, with the caller as the engine identified it (for
  // diagnostics and tests; the program itself sets none).
  using CallObserver = std::function<void(std::string_view command, const Caller& caller, bool admitted)>;

  virtual const Acl& acl() const = 0;
  virtual const CallObserver& call_observer() const = 0;
  // Whether `command` runs off the main thread, on its window's lane, in the order of the calls.
  virtual bool runs_in_order(std::string_view command) const = 0;
  virtual TaskRuntime& tasks() = 0;
  // Hands an admitted call to the service its name names, or to the program's commands. Safe
  // on a lane's thread for the commands that run in order.
  virtual void route(Invoke call) = 0;

 protected:
  CallRouter() = default;
  ~CallRouter() = default;
  CallRouter(const CallRouter&) = default;
  CallRouter& operator=(const CallRouter&) = default;
};

}  // namespace celdor::platform
