// The one reader of a call's named arguments, as the program's commands, the framework's
// operations and the dialogs use it.
#include "platform/bridge/args.hpp"

#include <gtest/gtest.h>

#include "lib/dispatch/dispatcher.hpp"
#include "platform/core_services/core_services.hpp"
#include "platform/services/file_chooser.hpp"

namespace celdor {
namespace {

using nlohmann::json;
using platform::Body;
using platform::Invoke;

// Builds a call whose responder drops its answer, for tests that look at what a reader returns.
// The tests that need the refusal as it is sent go through refusal() instead.
Invoke invoke(std::string command, Body body) {
  return {std::move(command), std::move(body), platform::Responder("test", [](platform::Answer) {}), {}};
}

TEST(Args, DescribesValuesOfTheWrongType) {
  // Parsed text stands in where a C++ literal would not give the wanted case. 18446744073709551615
  // is 2^64 - 1, too large for a signed 64-bit integer, and must not come out negative or as a
  // float. A parsed 2.0 stays a floating point value though it is whole, and 1e21 is written with
  // all its digits and a closing ".0".
  const std::pair<json, std::string> cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {42, "integer `42`"},
      {-7, "integer `-7`"},
      {json::parse("18446744073709551615"), "integer `18446744073709551615`"},
      {1.5, "floating point `1.5`"},
      {json::parse("2.0"), "floating point `2.0`"},
      {json::parse("1e21"), "floating point `1000000000000000000000.0`"},
      {"a", "string \"a\""},
      {"dit \"oui\"\n", "string \"dit \\\"oui\\\"\\n\""},
      {"caf\u00e9", "string \"caf\u00e9\""},
      {json::array({1}), "sequence"},
      {json::object(), "map"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(platform::describe_json_value(value), text) << value.dump();
}

// Who reads the call: the program's command table, the framework's path operations, or the file
// chooser's dialog operations.
enum class Reader { program, framework, dialogs };

// The message the call is refused with.
std::string refusal(Reader reader, const std::string& command, Body body) {
  // Stays empty until the responder runs. The lambda writes to this local by reference, so the
  // answer has to arrive before refusal() returns; "no answer" below is what a silent reader
  // gives.
  std::optional<platform::Answer> answer;
  Invoke call{
      command, std::move(body), platform::Responder(command, [&](platform::Answer a) { answer = std::move(a); }), {}};
  // "path:normalize" gives "normalize". A command without a colon stays whole: find() returns
  // npos, and npos + 1 wraps round to 0.
  const std::string operation = command.substr(command.find(':') + 1);
  switch (reader) {
    // True is expected although the call is refused: it says that the command was known, while the
    // refusal itself travels through the responder. The same goes for the path operations below.
    case Reader::program: EXPECT_TRUE(dispatch(nullptr, call)) << command; break;
    case Reader::framework: EXPECT_TRUE(platform::make_path_service()->handle(operation, call)) << command; break;
    case Reader::dialogs: {
      // Only the reading: a request that reads well would open a window.
      auto message =
          operation == "message" ? platform::message_request(call) : platform::Arg<platform::MessageRequest>{};
      // Just one of the two readers runs for an operation. The other result is a default request,
      // which counts as read, so it adds no second refusal. The last argument is true for "save"
      // and false for "open".
      auto chooser = operation == "message" ? platform::Arg<platform::ChooserRequest>{}
                                            : platform::chooser_request(call, operation == "save");
      // The dialog readers hand the error back instead of answering the call, so it is sent here
      // by hand and ends up in the same place as the refusals of the other two readers.
      if (!message) call.responder.reject(message.error());
      if (!chooser) call.responder.reject(chooser.error());
      break;
    }
  }
  // Both odd outcomes get a text of their own, so a call that was accepted or never answered shows
  // up as a readable mismatch and cannot pass for a refusal.
  if (!answer) return "no answer";
  if (answer->ok) return "accepted: " + answer->payload;
  return answer->payload;
}

// Holds the three readers to one wording, with two deliberate differences. A missing key is worded
// "command list_dir missing required key ext" by the first two and "missing required key" by the
// dialogs, and the dialogs treat a null message as missing while dir_exists calls a null path a
// wrong type. The case with both a bad title and a bad kind fixes the order: title is read first,
// so it is the one named.
TEST(Args, EveryReaderNamesWhatItFoundAlike) {
  using enum Reader;
  struct Case {
    Reader reader;
    const char* command;
    // Either JSON or raw bytes, since a call can carry both kinds and a dialog has to refuse bytes
    // as a whole, without naming an argument.
    Body body;
    const char* message;
  };
  const Case cases[] = {
      // The same value, the same words, whoever reads it.
      {program, "read_text_file", json{{"path", 42}},
       "invalid args `path` for command `read_text_file`: invalid type: integer `42`, expected a string"},
      {framework, "path:normalize", json{{"path", 42}},
       "invalid args `path` for command `path:normalize`: invalid type: integer `42`, expected a string"},
      {dialogs, "dialog:message", json{{"message", 42}},
       "invalid args `message` for command `dialog:message`: invalid type: integer `42`, expected a string"},

      {program, "write_text_file", json{{"path", "/nowhere/a.md"}, {"content", 1.5}},
       "invalid args `content` for command `write_text_file`: invalid type: floating point `1.5`, expected a string"},
      {program, "list_dir", json{{"path", true}, {"ext", ".md"}},
       "invalid args `path` for command `list_dir`: invalid type: boolean `true`, expected a string"},
      {program, "dir_exists", json{{"path", nullptr}},
       "invalid args `path` for command `dir_exists`: invalid type: null, expected a string"},
      {program, "save_server_url", json{{"url", json::array({"http://localhost"})}},
       "invalid args `url` for command `save_server_url`: invalid type: sequence, expected a string"},
      {program, "list_dir", json{{"path", "/tmp"}},
       "invalid args `ext` for command `list_dir`: command list_dir missing required key ext"},

      {framework, "path:dirname", json{{"path", json::parse("2.0")}},
       "invalid args `path` for command `path:dirname`: invalid type: floating point `2.0`, expected a string"},
      {framework, "path:basename", json{{"path", "a.md"}, {"ext", false}},
       "invalid args `ext` for command `path:basename`: invalid type: boolean `false`, expected a string"},
      {framework, "path:join", json{{"paths", json::object()}},
       "invalid args `paths` for command `path:join`: invalid type: map, expected a sequence of strings"},
      {framework, "path:resolve", json{{"paths", "a"}},
       "invalid args `paths` for command `path:resolve`: invalid type: string \"a\", expected a sequence of strings"},
      {framework, "path:extname", json::object(),
       "invalid args `path` for command `path:extname`: command path:extname missing required key path"},

      {dialogs, "dialog:save", json{{"filename", 7.25}},
       "invalid args `filename` for command `dialog:save`: invalid type: floating point `7.25`, expected a string"},
      {dialogs, "dialog:open", json{{"directory", "yes"}},
       "invalid args `directory` for command `dialog:open`: invalid type: string \"yes\", expected true or false"},
      {dialogs, "dialog:open", json{{"filters", json::array({json{{"name", "Texte"}}})}},
       "invalid args `filters` for command `dialog:open`: invalid type: sequence, expected a list of filters, each "
       "with a name and a list of extensions"},
      {dialogs, "dialog:message", json{{"message", "x"}, {"kind", "loud"}},
       "invalid args `kind` for command `dialog:message`: invalid value: string \"loud\", expected one of info "
       "warning error"},
      {dialogs, "dialog:message", json{{"message", "x"}, {"title", 3}, {"kind", "loud"}},
       "invalid args `title` for command `dialog:message`: invalid type: integer `3`, expected a string"},
      {dialogs, "dialog:message", json{{"message", nullptr}},
       "invalid args `message` for command `dialog:message`: missing required key"},
      {dialogs, "dialog:save", platform::RawBytes{"ab"},
       "invalid args for command `dialog:save`: expected an object of named arguments"},
  };
  for (const auto& [reader, command, body, message] : cases) {
    // Null when the body is raw bytes, which have no dump() to label the failure with.
    const auto* members = std::get_if<json>(&body);
    // refusal() takes the body by value, so the reader works on a copy and the label still shows
    // the arguments as they were given.
    EXPECT_EQ(refusal(reader, command, body), message) << command << " " << (members ? members->dump() : "bytes");
  }
}

TEST(Args, DialogRequestsAreTheirMembers) {
  auto message = platform::message_request(invoke(
      "dialog:message",
      json{
          {"message", "Supprimer ?"}, {"title", nullptr}, {"kind", "warning"}, {"buttons", "yes_no"}, {"ok", "_Oui"}}));
  ASSERT_TRUE(message.has_value()) << message.error();
  EXPECT_EQ(message->message, "Supprimer ?");
  // An explicit null title reads the same as a key that is not there, as with the cancel label
  // below. Optional members accept null; the required message does not.
  EXPECT_EQ(message->title, std::nullopt);
  EXPECT_EQ(message->kind, platform::MessageKind::warning);
  EXPECT_EQ(message->buttons, platform::MessageButtons::yes_no);
  EXPECT_EQ(message->ok_label, "_Oui");
  EXPECT_EQ(message->cancel_label, std::nullopt);

  // The braces round the two extensions make an array: nlohmann builds an object only when each
  // element is itself a pair that starts with a string. "table.md" checks that an extension with a
  // dot in it is kept whole.
  const json filters = json::array({json{{"name", "Texte"}, {"extensions", {"md", "table.md"}}}});
  auto save = platform::chooser_request(invoke("dialog:save", json{{"filename", "a.md"}, {"filters", filters}}), true);
  ASSERT_TRUE(save.has_value()) << save.error();
  EXPECT_EQ(save->mode, platform::ChooserMode::save);
  EXPECT_EQ(save->suggested_name, "a.md");
  ASSERT_EQ(save->filters.size(), 1u);
  EXPECT_EQ(save->filters[0].label, "Texte");
  EXPECT_EQ(save->filters[0].extensions, (std::vector<std::string>{"md", "table.md"}));

  // An open request needs no arguments at all, so even a null body is good. Only a true
  // "directory" turns it into a folder request; false is the same as leaving it out.
  const std::pair<json, platform::ChooserMode> opens[] = {
      {json(nullptr), platform::ChooserMode::open},
      {json{{"directory", false}}, platform::ChooserMode::open},
      {json{{"directory", true}, {"title", "Dossier"}}, platform::ChooserMode::folder},
  };
  for (const auto& [body, mode] : opens) {
    auto open = platform::chooser_request(invoke("dialog:open", body), false);
    ASSERT_TRUE(open.has_value()) << open.error();
    EXPECT_EQ(open->mode, mode) << body.dump();
  }
}

// The limit is 2^53 = 9007199254740992, up to which a double holds each whole number exactly. One
// more, 9007199254740993, has no double of its own and is refused. A whole value written as 3.0 is
// taken as 3, but the string "7" is not converted.
TEST(Args, IdsAreWholeNumbersAPageHoldsExactly) {
  const std::pair<json, std::optional<std::uint64_t>> cases[] = {
      {0, 0},
      {json::parse("3.0"), 3},
      {json::parse("9007199254740992"), std::uint64_t{1} << 53},
      {json::parse("9007199254740993"), std::nullopt},
      {-1, std::nullopt},
      {0.5, std::nullopt},
      {"7", std::nullopt},
  };
  for (const auto& [value, id] : cases) {
    auto taken = platform::id_arg(invoke("event:listen", json{{"handler", value}}), "handler");
    // Asks whether an id is expected, not whether it is nonzero: the first case expects the id 0
    // and must take this branch.
    if (id) {
      EXPECT_EQ(taken, *id) << value.dump();
    } else {
      // Stops the test here if a value came back, because error() may only be read from a failed
      // result.
      ASSERT_FALSE(taken.has_value()) << value.dump();
      EXPECT_EQ(taken.error(), "invalid args `handler` for command `event:listen`: invalid type: " +
                                   platform::describe_json_value(value) + ", expected a whole number from 0 to 2^53");
    }
  }
}

// A key counts as missing when the body is an array or null, or when the name differs in case, as
// "Ext" does from "ext". A key that is present with null is a wrong type instead, and a bytes body
// has a message of its own.
TEST(Args, TakesStringsAndRejectsEverythingElseWithTheExactMessage) {
  // The call lives only inside the lambda, so the returned result has to own its string and not
  // point into the body.
  const auto take = [](Body body, const char* key) {
    auto call = invoke("list_dir", std::move(body));
    return platform::take_string_arg(call, key);
  };

  EXPECT_EQ(take(json{{"path", "/tmp"}, {"flag", true}}, "path"), "/tmp");
  // An empty string is a value like any other and is not mistaken for a missing argument.
  EXPECT_EQ(take(json{{"path", ""}}, "path"), "");

  // clang-format off
  const std::pair<Body, std::string> errors[] = {
      {json{{"path", "/tmp"}}, "invalid args `ext` for command `list_dir`: command list_dir missing required key ext"},
      {json{{"Ext", "md"}}, "invalid args `ext` for command `list_dir`: command list_dir missing required key ext"},
      {json::array({"md"}), "invalid args `ext` for command `list_dir`: command list_dir missing required key ext"},
      {json(nullptr), "invalid args `ext` for command `list_dir`: command list_dir missing required key ext"},
      {json{{"ext", nullptr}}, "invalid args `ext` for command `list_dir`: invalid type: null, expected a string"},
      {json{{"ext", 42}}, "invalid args `ext` for command `list_dir`: invalid type: integer `42`, expected a string"},
      {json{{"ext", json::object()}}, "invalid args `ext` for command `list_dir`: invalid type: map, expected a string"},
      {platform::RawBytes{"md"},
       "invalid args `ext` for command `list_dir`: command list_dir expected a value for key ext but the IPC call "
       "used a bytes payload"},
  };
  // clang-format on
  for (const auto& [body, message] : errors) {
    auto result = take(body, "ext");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), message);
  }
}

TEST(Args, MovesTheTextOutOfTheBody) {
  // 1 << 20 is 1048576 characters, the size of text for which a second copy would matter.
  auto call = invoke("write_text_file", json{{"content", std::string(1 << 20, 'x')}});
  auto content = platform::take_string_arg(call, "content");
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->size(), 1u << 20);
  // The key is still there, but its string has been emptied, which shows a move: a copy would have
  // left the whole text in the body. get_ref throws if the member is no longer a string.
  EXPECT_TRUE(std::get<json>(call.body)["content"].get_ref<std::string&>().empty());
}

}  // namespace
}  // namespace celdor
