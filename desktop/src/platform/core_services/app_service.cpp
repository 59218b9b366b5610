// app:name, app:version, app:identifier, app:framework_version. Not offered: the package kind (the
// program cannot know how it was installed), application-level listeners and whether several
// windows are supported (nothing in this shell raises the one or creates windows for the other).
#include "generated/framework_script.hpp"
#include "platform/core/version.hpp"
#include "platform/core_services/core_services.hpp"

namespace celdor::platform {
namespace {

class AppService final : public Service {
 public:
  std::string_view name() const override { return "app"; }
  // The page interface of all the framework's own services comes with the first of them.
  std::string_view script() const override { return generated::framework_script_text(); }

  void setup(const ServiceHost& host) override { identity_ = &host.config.identity; }

  bool handle(std::string_view operation, Invoke& call) override {
    if (!identity_) return false;
    const Identity& identity = *identity_;
    std::string_view answer;
    if (operation == "name") answer = identity.product_name;
    else if (operation == "version") answer = identity.version;
    else if (operation == "identifier") answer = identity.identifier;
    else if (operation == "framework_version") answer = kFrameworkVersion;
    else return false;
    call.responder.resolve(std::string(answer));
    return true;
  }

 private:
  const Identity* identity_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> make_app_service() { return std::make_unique<AppService>(); }

}  // namespace celdor::platform
