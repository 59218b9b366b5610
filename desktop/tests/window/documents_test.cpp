/*
 * Calls the document commands from a real page and checks both ends: the answer the page gets and
 * the bytes on disk. A test must call open() before view(), as open() builds the application the
 * view belongs to; a startup document has to be on disk before that. Answers arrive as JSON text,
 * so a string is parsed before it is compared, or compared with its js() form. Several tests send
 * large texts, to see that size changes neither the content nor the order of the work.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/harness.hpp"

namespace celdor::test {
namespace {

using nlohmann::json;

// Members are destroyed in reverse order: the application goes first, while its environment and
// both folders still exist. data_ takes its path from home_, so it has to stay below it.
class Documents : public ::testing::Test {
 protected:
  // Waits for the page to load, because the commands are called by script in it. The startup path
  // is what 'open_from_arg' later answers with; by default there is none.
  void open(std::optional<std::string> startup_path = std::nullopt) {
    app_ = build_app(test_context({{"/test.html", "<!DOCTYPE html><title>test</title>"}}, "test.html"),
                     std::move(startup_path));
    ASSERT_TRUE(wait_for_page(*app_, "celdor://localhost/test.html"));
  }
  WebKitWebView* view() { return main_view(*app_); }

  TempDir home_;
  TempDir docs_;
  ScopedEnv data_{"XDG_DATA_HOME", home_.file("data")};
  std::unique_ptr<platform::Application> app_;
};

TEST_F(Documents, APageWritesReadsListsAndTestsFolders) {
  open();
  // Holds what an encoding on the way could alter: CRLF, quotes, a backslash, two-byte letters and
  // a four-byte character that takes two units in UTF-16.
  const std::string text = "# Titre\r\n\xC3\xA9t\xC3\xA9 \"cit\xC3\xA9\" \\ \xF0\x9F\x8E\x89\n";
  const std::string doc = docs_.file("doc.md");
  docs_.write("notes.txt", "x");
  // Has the extension asked for below but sits one folder down, while notes.txt is in the right
  // folder with another extension: the listing must hold neither.
  docs_.write("sub/inner.md", "x");

  auto written = invoke(view(), "'write_text_file'", "{path: " + js(doc) + ", content: " + js(text) + "}");
  EXPECT_TRUE(written.ok) << written.value;
  EXPECT_EQ(written.value, "null");
  EXPECT_EQ(read_file(doc), text);

  auto read = invoke(view(), "'read_text_file'", "{path: " + js(doc) + "}");
  EXPECT_TRUE(read.ok) << read.value;
  EXPECT_EQ(json::parse(read.value), text);

  auto listed = invoke(view(), "'list_dir'", "{path: " + js(docs_.path()) + ", ext: 'md'}");
  EXPECT_TRUE(listed.ok) << listed.value;
  EXPECT_EQ(json::parse(listed.value), json::array({"doc.md"}));

  EXPECT_EQ(invoke(view(), "'dir_exists'", "{path: " + js(docs_.file("sub")) + "}").value, "true");
  // A path that exists but is a file answers false, not an error.
  EXPECT_EQ(invoke(view(), "'dir_exists'", "{path: " + js(doc) + "}").value, "false");
}

TEST_F(Documents, ErrorsReachThePageAsTheirMessages) {
  open();
  const std::string missing = docs_.file("missing.md");
  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      {"{path: 42}", "invalid args `path` for command `read_text_file`: invalid type: integer `42`, expected a string"},
      {"{path: " + js(missing) + "}",
       "Lecture impossible de " + missing + " : No such file or directory (os error 2)"},
  };
  // clang-format on
  for (const auto& [args, message] : cases) {
    auto result = invoke(view(), "'read_text_file'", args);
    EXPECT_FALSE(result.ok) << args;
    EXPECT_EQ(result.value, js(message)) << args;
  }
  // The parent folder does not exist, and writing does not create it.
  auto result = invoke(view(), "'write_text_file'", "{path: " + js(docs_.file("none/doc.md")) + ", content: ''}");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.value, js("Écriture impossible : No such file or directory (os error 2)"));
}

TEST_F(Documents, ALargeDocumentGoesThereAndBackWhole) {
  open();
  const auto same = run_script(view(), R"(
    const text = '\u00e9t\u00e9 "x" \\ \r\n\u{1F389}'.repeat(1 << 19);
    const path = )" + js(docs_.file("large.md")) +
                                           R"(;
    await celdor.invoke('write_text_file', {path, content: text});
    return (await celdor.invoke('read_text_file', {path})) === text;)");
  EXPECT_EQ(same.value, "true");
  // The script's unit in UTF-8: 18 bytes, which repeated 524288 times make 9437184.
  const std::string unit = "\xC3\xA9t\xC3\xA9 \"x\" \\ \r\n\xF0\x9F\x8E\x89";
  std::string expected;
  for (int i = 0; i < (1 << 19); ++i) expected += unit;
  EXPECT_TRUE(read_file(docs_.file("large.md")) == expected);  // 9 MiB: not worth printing

  // Big bodies of bytes keep their kind on the way.
  const auto bytes = run_script(
      view(), "return await celdor.invoke('dir_exists', new Uint8Array(1 << 20)).then(() => 'resolved', (e) => e);");
  // The script turns the rejection into its value, so the message can be compared; a call that
  // succeeded would read "resolved" instead.
  EXPECT_EQ(bytes.value, js("invalid args `path` for command `dir_exists`: command dir_exists expected a value for "
                            "key path but the IPC call used a bytes payload"));
}

// A long string goes beside its object rather than inside its JSON: whatever it holds and however
// the members around it are named, the object arrives whole; a string JSON cannot carry as UTF-8
// is refused as it always was.
TEST_F(Documents, LongStringsArriveWholeWhateverTheyHoldAndTheirMembersAreCalled) {
  open();
  using namespace std::string_literals;
  // The s suffix keeps the whole literal; as a plain C string it would end at the NUL.
  const std::string unit = "\xC3\xA9t\xC3\xA9 \"q\" \\ \0 \xF0\x9F\x8E\x89\n"s;  // 19 bytes, 15 UTF-16 units
  std::string text, accents;
  for (int i = 0; i < (1 << 15); ++i) text += unit;
  for (int i = 0; i < (1 << 16); ++i) accents += "\xC3\xA9";
  // The arguments, and what the page must have written (none: the call is refused).
  // clang-format off
  const std::pair<std::string, const std::string*> cases[] = {
      {"{path, content: text}", &text},
      {"{note: 'short', path, [odd]: other, content: text, n: 1, tail: other}", &text},
      {"{path, content: text, ['__proto__']: other}", &text},
      {"{['__proto__']: 'short', path, content: text}", &text},
      // Long, yet so short a call as a whole that it goes inside the message.
      {"{path, content: accents}", &accents},
      {"{path, content: text + '\\uD800'}", nullptr},
      {"{path, content: text, ['\\uDC00x']: other}", nullptr},
      // A page that has replaced what the interface takes apart its object with.
      {"(Object.defineProperty(Array.prototype, '0', {set() { throw 1; }}), Object.prototype.get = () => 1, "
       "Array.prototype[Symbol.iterator] = Object.keys = String.prototype.isWellFormed = () => { throw 1; }, "
       "{path, content: text, [odd]: other})", &text},
  };
  // clang-format on
  int n = 0;
  // The cases share one page, so the one that replaces built-in methods has to stay last: its
  // changes would still hold for those after it.
  for (const auto& [args, content] : cases) {
    const std::string path = docs_.file("doc" + std::to_string(++n) + ".md");
    // args is evaluated before the try block, so replaced built-ins are already in place when
    // invoke runs. `other` is a second long string, and `odd` a member name with a quote, a
    // backslash, a NUL and a newline.
    const auto result = run_script(view(), "const text = " + js(unit) + R"(.repeat(1 << 15);
      const other = 'x'.repeat(1 << 17), accents = '\u00e9'.repeat(1 << 16), odd = 'n"a\\me\u0000\n\u00e9';
      const path = )" + js(path) +
                                               ", args = " + args + R"(;
      try {
        await celdor.invoke('write_text_file', args);
        return (await celdor.invoke('read_text_file', {path})) === args.content;
      } catch (e) { return String(e); })");
    if (content) {
      EXPECT_EQ(result.value, "true") << args;
      EXPECT_TRUE(read_file(path) == *content) << args;  // up to 600 KiB: not worth printing
    } else {
      // A lone surrogate, in the content or in a member's name, has no UTF-8 form. The value is
      // JSON text, so it starts with a quote.
      EXPECT_TRUE(result.value.starts_with("\"invalid call body: ") &&
                  result.value.find("surrogate") != std::string::npos)
          << args << ": " << result.value;
      EXPECT_FALSE(std::filesystem::exists(path)) << args;
    }
  }
}

TEST_F(Documents, ABigStartupDocumentArrivesWhole) {
  std::string text;
  while (text.size() < (std::size_t{2} << 20)) text += "| \"cité\" | \\ | \u00e9t\u00e9 |\r\n";
  docs_.write("big.md", text);
  open(docs_.file("big.md"));
  auto first = invoke(view(), "'open_from_arg'");
  ASSERT_TRUE(first.ok);
  // Objects compare by member, whatever their order; EXPECT_TRUE keeps 2 MiB of text out of a
  // failure's output.
  EXPECT_TRUE(json::parse(first.value) == (json{{"content", text}, {"path", docs_.file("big.md")}}));
}

TEST_F(Documents, FileWorkKeepsItsOrderWhileTheWindowAnswersEverythingElse) {
  open();
  // Writing and reading 32 MiB take the window's lane a good while; the calls made after them
  // that touch no file are answered meanwhile, and the read still sees the whole write.
  const auto settled = run_script(view(), R"(
    const text = 'ligne \u00e9t\u00e9\n'.repeat(1 << 21);
    const path = )" + js(docs_.file("big.md")) +
                                              R"(;
    const settled = [];
    const note = (name) => () => settled.push(name);
    await Promise.all([
      celdor.invoke('write_text_file', {path, content: text}).then(note('write')),
      celdor.invoke('read_text_file', {path}).then((read) => settled.push(read === text ? 'read' : 'wrong read')),
      celdor.invoke('dir_exists', {path}).then(note('dir_exists')),
      celdor.invoke('get_server_url').then(note('get_server_url')),
      celdor.invoke('app:name').then(note('app:name')),
    ]);
    return settled;)");
  // The two calls made last settle first, as they touch no file. dir_exists does look at the disk,
  // so it waits its turn behind the write and the read.
  EXPECT_EQ(settled.value, R"(["get_server_url","app:name","write","read","dir_exists"])");
}

TEST_F(Documents, TheStartupDocumentIsAnsweredOnceThenNull) {
  docs_.write("start.md", "# D\xC3\xA9part\n");
  open(docs_.file("start.md"));
  auto first = invoke(view(), "'open_from_arg'");
  EXPECT_TRUE(first.ok) << first.value;
  EXPECT_EQ(json::parse(first.value), (json{{"content", "# D\xC3\xA9part\n"}, {"path", docs_.file("start.md")}}));
  for (int i = 0; i < 2; ++i) {
    auto again = invoke(view(), "'open_from_arg'");
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.value, "null");
  }
}

TEST_F(Documents, WithoutAStartupDocumentOpenFromArgIsNull) {
  open();
  EXPECT_EQ(invoke(view(), "'open_from_arg'").value, "null");
}

}  // namespace
}  // namespace celdor::test
