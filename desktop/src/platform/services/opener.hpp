// The opener service: opens addresses with the desktop's default application and shows items in
// the file manager, for the operations the permission layer grants ("opener:<operation>").
#pragma once

#include "platform/core/service.hpp"

namespace celdor::platform {

class OpenerService final : public Service {
 public:
  std::string_view name() const override { return "opener"; }
};

}  // namespace celdor::platform
