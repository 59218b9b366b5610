// A desktop service: a plug-in of the framework whose page-callable operations are named
// "<name>:<operation>"; and what the running application lends the services and the program's
// own commands, one narrow handle each, in place of the application itself.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/acl.hpp"
#include "platform/bridge/invoke.hpp"
#include "platform/core/app_config.hpp"
#include "platform/core/state_registry.hpp"
#include "platform/window/window_lookup.hpp"

namespace celdor::platform {

class CertificateExceptions;
class EventHub;
class LoadFailures;
class Service;
class TaskRuntime;

// Lent for the application's whole life, from before the first window opens.
struct ServiceHost {
  const AppConfig& config;
  const Acl& acl;
  const WindowLookup& windows;
  TaskRuntime& tasks;  // where calls that wait run, off the main thread
  EventHub& events;
  LoadFailures& load_failures;          // what a page that cannot load gets; the connection page's probes
  CertificateExceptions& certificates;  // server certificates refused, and those the user trusts
  const StateRegistry& state;
  // Sends a window back to its first page, which chooses where it goes as at start-up.
  std::function<void(std::string_view label)> restart_window;
  const std::vector<std::unique_ptr<Service>>& services;

  // The registered service of type T, or null.
  template <class T>
  T* service() const;
};

class Service {
 public:
  virtual ~Service() = default;

  // The prefix of the service's operations ("opener", "dialog").
  virtual std::string_view name() const = 0;

  // The service's part of the page-facing script interface (may be empty).
  virtual std::string_view script() const { return {}; }

  // Called once the application exists, before any window opens; `host` outlives the service.
  virtual void setup(const ServiceHost& host) { (void)host; }

  // Handles `operation` (the name without its prefix) and answers the call (now or later) and
  // returns true, or returns false, untouched, when the operation is not its own.
  virtual bool handle(std::string_view operation, Invoke& call) {
    (void)operation;
    (void)call;
    return false;
  }
};

// The service of type T among `services`, or null.
template <class T>
T* find_service(const std::vector<std::unique_ptr<Service>>& services) {
  for (const auto& s : services)
    if (auto* found = dynamic_cast<T*>(s.get())) return found;
  return nullptr;
}

template <class T>
T* ServiceHost::service() const {
  return find_service<T>(services);
}

// The program's own commands (names without a prefix), handled as a service handles its operations.
using CommandDispatcher = std::function<bool(const ServiceHost& host, Invoke& call)>;

}  // namespace celdor::platform
