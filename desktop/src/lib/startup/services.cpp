#include "lib/startup/services.hpp"

#include <memory>

#include "platform/services/file_chooser.hpp"
#include "platform/services/opener.hpp"

namespace celdor {

void add_services(platform::Builder& builder) {
  builder.service(std::make_unique<platform::OpenerService>());
  builder.service(std::make_unique<platform::FileChooserService>());
}

}  // namespace celdor
