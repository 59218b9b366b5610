/*
 * Compares the commands the program lists with those its permission files grant, first on the real
 * lists and then on small made-up ones. A mismatch in either direction, or a command listed twice,
 * comes back as a line of text; an empty list means that both sides agree.
 */
#include "lib/dispatch/command_grants.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/startup/app_context.hpp"

namespace celdor {
namespace {

void nothing(const platform::ServiceHost*, platform::Invoke&) {}

TEST(CommandGrants, TheProgramsCommandsAreExactlyThoseItsPermissionFilesGrant) {
  auto context = app_context();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(command_grant_faults(program_commands(), context->acl.granted_commands()), std::vector<std::string>{});
}

TEST(CommandGrants, NamesWhatDoesNotMatch) {
  // The repeated read_text_file is deliberate: every row below therefore expects the "listed
  // twice" fault.
  const std::vector<Command> commands{{"read_text_file", nothing, Lane::in_order},
                                      {"new_command", nothing, Lane::main_thread},
                                      {"read_text_file", nothing, Lane::in_order}};
  struct Case {
    std::vector<std::string> granted;
    std::vector<std::string> faults;
  };
  // "app:name" matches no listed command yet raises no fault, whereas "old_command" does.
  const Case cases[] = {
      {{"read_text_file", "new_command", "app:name"}, {"command listed twice: read_text_file"}},
      {{"read_text_file", "app:name"},
       {"command granted by no permission file: new_command", "command listed twice: read_text_file"}},
      {{"read_text_file", "new_command", "old_command"},
       {"command listed twice: read_text_file", "permission files grant a command that does not exist: old_command"}},
  };
  for (const auto& c : cases) {
    auto faults = command_grant_faults(commands, c.granted);
    // Sorting both sides keeps the order of the faults out of the comparison.
    std::ranges::sort(faults);
    auto expected = c.faults;
    std::ranges::sort(expected);
    EXPECT_EQ(faults, expected);
  }
}

}  // namespace
}  // namespace celdor
