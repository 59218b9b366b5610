// A session bus of the test's own, and services of the test's on it, standing for the desktop's
// (the portal, the file manager). Nothing is ever activated on this bus.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.hpp"

namespace celdor::test {

// A dbus-daemon that lives as long as the object; meanwhile DBUS_SESSION_BUS_ADDRESS names it.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();  // stops the daemon and waits for it to end
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
  const std::string& address() const { return address_; }

 private:
  TempDir dir_;
  GPid pid_ = 0;
  std::string address_;
  std::optional<ScopedEnv> env_;
};

// One object served under a well-known name on a bus, on a connection of its own.
class BusService {
 public:
  // The reply to `method` called with `parameters` (a tuple), or null for an empty reply.
  using Handler = std::function<GVariant*(const std::string& method, GVariant* parameters)>;

  // Where the handler runs: the main thread, at its next turn, or a thread of the service's own,
  // for a caller that waits for the answer on the main thread.
  enum class Answers { on_main_thread, on_own_thread };

  // Returns once the name is owned.
  BusService(const std::string& address, const std::string& name, const std::string& path,
             const std::string& interface_xml, Handler handler, Answers answers = Answers::on_main_thread);
  ~BusService();
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;

  void emit(const std::string& interface, const std::string& signal, GVariant* parameters);

 private:
  void register_service(const std::string& address, const std::string& name, const std::string& interface_xml);
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
                      GDBusMethodInvocation* invocation, gpointer self);
  GMainContext* context_ = nullptr;  // the own thread's, when there is one
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  std::string path_;
  guint registration_ = 0;
  Handler handler_;
};

// The desktop's file manager (org.freedesktop.FileManager1), noting the URIs each ShowItems call
// asks it to show, in order.
class FakeFileManager {
 public:
  explicit FakeFileManager(const std::string& bus_address);
  const std::vector<std::string>& shown() const { return shown_; }

 private:
  std::vector<std::string> shown_;
  BusService service_;
};

}  // namespace celdor::test
