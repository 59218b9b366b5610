// The file-chooser service: the desktop's native choosers (a folder, a file to open, a place to
// save) and message boxes, shown on the main thread ("dialog:<operation>").
#pragma once

#include "platform/core/service.hpp"

namespace celdor::platform {

class FileChooserService final : public Service {
 public:
  std::string_view name() const override { return "dialog"; }
};

}  // namespace celdor::platform
