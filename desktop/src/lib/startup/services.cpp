#include "lib/startup/services.hpp"

#include <memory>

#include "platform/services/file_chooser.hpp"
#include "platform/services/opener.hpp"

namespace celdor {

// Their page interfaces are installed in this order, after the framework's own. With the file
// chooser's first, a loaded machine lost the page's second "leave this page?" question on close
// (Closing.UnsavedWorkAsksFirstAndStayingKeepsThePage); the cause is not known yet.
void add_services(platform::Builder& builder) {
  builder.service(std::make_unique<platform::OpenerService>());
  builder.service(std::make_unique<platform::FileChooserService>());
}

}  // namespace celdor
