// app:name, app:version, app:identifier, app:framework_version. Not offered: the package kind (the
// program cannot know how it was installed), application-level listeners and whether several
// windows are supported (nothing in this shell raises the one or creates windows for the other).
#include "platform/core/application.hpp"
#include "platform/core/version.hpp"
#include "platform/core_services/core_services.hpp"

namespace celdor::platform {
namespace {

class AppService final : public Service {
 public:
  std::string_view name() const override { return "app"; }

  bool handle(std::string_view operation, Invoke& call) override {
    if (!call.app) return false;
    const Identity& identity = call.app->context().config.identity;
    std::string_view answer;
    if (operation == "name") answer = identity.product_name;
    else if (operation == "version") answer = identity.version;
    else if (operation == "identifier") answer = identity.identifier;
    else if (operation == "framework_version") answer = kFrameworkVersion;
    else return false;
    call.responder.resolve(std::string(answer));
    return true;
  }
};

}  // namespace

std::unique_ptr<Service> make_app_service() { return std::make_unique<AppService>(); }

}  // namespace celdor::platform
