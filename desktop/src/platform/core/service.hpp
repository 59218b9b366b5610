// A desktop service: a plug-in of the framework whose page-callable operations are named
// "<name>:<operation>".
#pragma once

#include <string>
#include <string_view>

#include "platform/bridge/invoke.hpp"

namespace celdor::platform {

class Application;

class Service {
 public:
  virtual ~Service() = default;

  // The prefix of the service's operations ("opener", "dialog").
  virtual std::string_view name() const = 0;

  // The service's part of the page-facing script interface (may be empty).
  virtual std::string_view script() const { return {}; }

  // Called once the application exists, before any window opens.
  virtual void setup(Application&) {}

  // Handles `operation` (the name without its prefix) like a Dispatcher does.
  virtual bool handle(std::string_view operation, Invoke& call) {
    (void)operation;
    (void)call;
    return false;
  }
};

}  // namespace celdor::platform
