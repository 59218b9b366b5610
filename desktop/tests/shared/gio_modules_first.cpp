// Every test program that links this has GIO scan its modules before its first test (see
// gio_modules.hpp).
#include <gtest/gtest.h>

#include "gio_modules.hpp"

namespace {

class GioModulesFirst : public ::testing::Environment {
 public:
  void SetUp() override { celdor::test::scan_gio_modules_unchecked(); }
};

// gtest takes the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new GioModulesFirst);  // NOLINT(cppcoreguidelines-owning-memory)

}  // namespace
