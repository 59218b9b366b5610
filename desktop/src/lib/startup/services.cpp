#include "lib/startup/services.hpp"

#include <memory>

#include "platform/services/file_chooser.hpp"
#include "platform/services/opener.hpp"

namespace celdor {

// Their page interfaces are installed in this order, after the framework's own.
void add_services(platform::Builder& builder) {
  builder.service(std::make_unique<platform::FileChooserService>());
  builder.service(std::make_unique<platform::OpenerService>());
}

}  // namespace celdor
