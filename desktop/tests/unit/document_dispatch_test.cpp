// The document commands as the command table answers them.
#include <gtest/gtest.h>

#include "lib/dispatch/answer.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "test_files.hpp"

namespace celdor {
namespace {

using nlohmann::json;

// An answer flattened to three comparable fields, so that one EXPECT_EQ checks the outcome, the
// form and the text together.
struct Answered {
  bool ok;
  bool is_json;
  std::string payload;
  bool operator==(const Answered&) const = default;
};

// Found by GoogleTest when a comparison fails; without it the message would show the struct as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Answered& a) {
  return out << (a.ok ? "resolved " : "rejected ") << (a.is_json ? "json " : "string ") << a.payload;
}

// Runs one command through the dispatch table and returns what it answered. The responder's lambda
// writes to a local variable by reference, so a command has to answer before dispatch returns: a
// later answer would write to a dead stack frame. If nothing came, the result is a rejection
// reading "no answer", which matches no expected value here.
Answered call(const std::string& command, platform::Body body) {
  std::optional<platform::Answer> answer;
  platform::Invoke invoke{
      command, std::move(body), platform::Responder(command, [&](platform::Answer a) { answer = std::move(a); }), {}};
  EXPECT_TRUE(dispatch(nullptr, invoke)) << command;
  if (!answer) return {false, false, "no answer"};
  return {answer->ok, answer->is_json, answer->payload};
}

TEST(DocumentDispatch, AnswersEachCommandInItsForm) {
  test::TempDir dir;
  test::write_file(dir.file("doc.md"), "texte \"brut\"\n");
  test::fs::create_directory(dir.file("sub"));

  // The text goes to the page as it is, not as JSON.
  EXPECT_EQ(call("read_text_file", json{{"path", dir.file("doc.md")}}), (Answered{true, false, "texte \"brut\"\n"}));
  EXPECT_EQ(call("read_text_file", json{{"path", dir.file("none.md")}}),
            (Answered{false, false,
                      "Lecture impossible de " + (dir.file("none.md")) + " : No such file or directory (os error 2)"}));
  // A write has no value to give back, so it resolves with the four characters of JSON null.
  EXPECT_EQ(call("write_text_file", json{{"path", dir.file("new.md")}, {"content", "écrit"}}),
            (Answered{true, true, "null"}));
  EXPECT_EQ(test::read_file(dir.file("new.md")), "écrit");
  // Depends on the write above: new.md is listed only because that call created it. The folder sub
  // lacks the suffix and is left out.
  EXPECT_EQ(call("list_dir", json{{"path", dir.path()}, {"ext", ".md"}}),
            (Answered{true, true, R"(["doc.md","new.md"])"}));
  // The command takes no "flag" argument; an extra key is ignored instead of being refused.
  EXPECT_EQ(call("dir_exists", json{{"path", dir.file("sub")}, {"flag", true}}), (Answered{true, true, "true"}));
  // An existing path that is a file answers false, not an error.
  EXPECT_EQ(call("dir_exists", json{{"path", dir.file("doc.md")}}), (Answered{true, true, "false"}));
  // Without an application there is no state, hence no start-up document.
  EXPECT_EQ(call("open_from_arg", platform::RawBytes{"\x01"}), (Answered{true, true, "null"}));
}

TEST(DocumentDispatch, AnArgumentErrorKeepsTheCommandFromRunning) {
  test::TempDir dir;
  const std::string path = dir.file("doc.md");
  EXPECT_EQ(call("write_text_file", json{{"path", path}}),
            (Answered{false, false,
                      "invalid args `content` for command `write_text_file`: command write_text_file missing required "
                      "key content"}));
  // A key that is present but null gets a type error, unlike the absent key above.
  EXPECT_EQ(call("write_text_file", json{{"path", path}, {"content", nullptr}}),
            (Answered{false, false,
                      "invalid args `content` for command `write_text_file`: invalid type: null, expected a string"}));
  // Neither refused write may have created the file: the arguments are checked before the disk is
  // touched.
  EXPECT_FALSE(test::fs::exists(path));
  EXPECT_EQ(
      call("list_dir", json{{"path", dir.path()}}),
      (Answered{false, false, "invalid args `ext` for command `list_dir`: command list_dir missing required key ext"}));
  EXPECT_EQ(
      call("read_text_file", json{{"path", 42}}),
      (Answered{false, false,
                "invalid args `path` for command `read_text_file`: invalid type: integer `42`, expected a string"}));
  // A bytes payload has no keys to look up, so the first argument fails with its own message.
  EXPECT_EQ(call("dir_exists", platform::RawBytes{"abc"}),
            (Answered{false, false,
                      "invalid args `path` for command `dir_exists`: command dir_exists expected a value for key path "
                      "but the IPC call used a bytes payload"}));
}

TEST(DocumentDispatch, TheStartupDocumentIsAnObjectWithContentFirst) {
  std::optional<platform::Answer> answer;
  platform::Responder responder("open_from_arg", [&](platform::Answer a) { answer = std::move(a); });
  // Calls send directly, because the command has no document to answer with when there is no
  // application.
  send(responder, StartupDocument{"/d/doc.md", "ligne \"1\"\n"});
  ASSERT_TRUE(answer);
  // The comparison is on the serialized text, so it also fixes the key order: content comes out
  // first although path is given first.
  EXPECT_EQ((Answered{answer->ok, answer->is_json, answer->payload}),
            (Answered{true, true, R"({"content":"ligne \"1\"\n","path":"/d/doc.md"})"}));
}

}  // namespace
}  // namespace celdor
