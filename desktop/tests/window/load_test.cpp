// Bursts of page calls, all in flight at once: every call answered once, with its own answer, in
// call order among the window's file commands and among the commands answered on the spot, and
// the UI process's memory flat across bursts.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/tasks/task_runtime.hpp"
#include "support/choosers.hpp"
#include "support/local_page.hpp"

namespace celdor::test {
namespace {

using nlohmann::json;

constexpr const char* kStartText = "# D\xC3\xA9part\n";
constexpr int kFiles = 32;         // documents written and read back whole in each burst
constexpr int kRepeat = 10000;     // lines of a document: about 270 KiB each
constexpr int kSmallCalls = 3000;  // the other commands and operations, taken in turn

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The document `file` of burst `round`, as the page builds it.
std::string document_text(int round, int file) {
  const std::string line =
      "round " + std::to_string(round) + " file " + std::to_string(file) + " \xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\x89\n";
  std::string text;
  text.reserve(line.size() * kRepeat);
  for (int i = 0; i < kRepeat; ++i) text += line;
  return text;
}

// Resident memory in use: what the allocator keeps free for later is given back first, so the
// figure does not depend on how its arenas happen to be spread across threads at that moment.
long memory_in_use_kib() {
  malloc_trim(0);
  return resident_kib();
}

std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// One burst: the calls are built with their expected answers, started in one loop without
// awaiting any, and checked as they settle. `ui` marks the calls the page's interface sends to
// the UI process (the others it rejects itself). Of those, the file commands run one after
// another on the window's lane and the rest are answered on the spot: each of the two settles in
// the order its calls were made.
constexpr const char* kBurst = R"js(
  const text = (file) => `round ${env.round} file ${file} \u00e9t\u00e9 \u{1F389}\n`.repeat(env.repeat);
  const cases = [];
  const expect = (command, args, ok, value, ui = true) => cases.push({command, args, ok, value, ui});
  const doc = (file) => env.dir + "/doc-" + file + ".md";
  const same = env.dir + "/same.md";
  for (let file = 0; file < env.files; file++) {
    expect("write_text_file", {path: doc(file), content: text(file)}, true, null);
    expect("read_text_file", {path: doc(file)}, true, text(file));
    // Each read of the shared file sees the write just before it, and no other.
    expect("write_text_file", {path: same, content: text(file)}, true, null);
    expect("read_text_file", {path: same}, true, text(file));
  }
  const invalid = (command, key, detail) =>
      "invalid args `" + key + "` for command `" + command + "`: " + detail;
  const missing = (command, key) => invalid(command, key, "command " + command + " missing required key " + key);
  let startup = env.startup;
  const small = [
    () => expect("get_server_url", undefined, true, "https://editor.example/app"),
    () => {
      expect("open_from_arg", {}, true, startup);
      startup = null;
    },
    () => expect("list_dir", {path: env.listed, ext: "md"}, true, ["a.md", "b.md"]),
    () => expect("list_dir", {path: env.missing, ext: ""}, false,
                 "Lecture du dossier " + env.missing + " impossible : No such file or directory (os error 2)"),
    () => expect("dir_exists", {path: env.listed}, true, true),
    () => expect("dir_exists", {path: env.missing}, true, false),
    () => expect("read_text_file", {path: env.listed + "/a.md"}, true, "a"),
    () => expect("read_text_file", {path: env.missing}, false,
                 "Lecture impossible de " + env.missing + " : No such file or directory (os error 2)"),
    () => expect("read_text_file", {}, false, missing("read_text_file", "path")),
    () => expect("write_text_file", {path: env.dir + "/never.md"}, false, missing("write_text_file", "content")),
    () => expect("write_text_file", {path: env.dir + "/never.md", content: null}, false,
                 invalid("write_text_file", "content", "invalid type: null, expected a string")),
    () => expect("list_dir", {path: 42, ext: "md"}, false,
                 invalid("list_dir", "path", "invalid type: integer `42`, expected a string")),
    () => expect("dir_exists", new Uint8Array([1, 2]), false,
                 invalid("dir_exists", "path",
                         "command dir_exists expected a value for key path but the IPC call used a bytes payload")),
    () => expect("no_such_command", undefined, false, "Command no_such_command not allowed by ACL"),
    () => expect("Get_server_url", undefined, false, "Command Get_server_url not allowed by ACL"),
    () => expect("window:set_title", {title: "x"}, false, "Command window:set_title not allowed by ACL"),
    () => expect("image:new", undefined, false, "Command image:new not found"),
    () => expect("app:name", undefined, true, "Kelvanto Celdor"),
    () => expect("app:version", undefined, true, "0.1.0"),
    () => expect("path:join", {paths: ["a", "b", "../c.md"]}, true, "a/c.md"),
    () => expect("path:basename", {path: "/x/y.table.md"}, true, "y.table.md"),
    () => expect("window:title", undefined, true, "Kelvanto Celdor"),
    () => expect("window:list_windows", undefined, true, ["main"]),
    () => expect("event:emit", {event: "load", payload: cases.length}, true, null),
    () => expect(42, undefined, false, "the command name must be a string", false),
  ];
  for (let i = 0; i < env.small; i++) small[i % small.length]();

  heard.length = 0;
  const emitted = cases.filter((c) => c.command === "event:emit").map((c) => c.args.payload);

  const settledTimes = new Array(cases.length).fill(0);
  const inLane = new Set(["open_from_arg", "read_text_file", "write_text_file", "list_dir", "dir_exists"]);
  const laneOrder = [];
  const spotOrder = [];
  const wrong = [];
  const settle = (i, ok, value) => {
    settledTimes[i]++;
    if (cases[i].ui) (inLane.has(cases[i].command) ? laneOrder : spotOrder).push(i);
    const c = cases[i];
    if (ok !== c.ok || JSON.stringify(value) !== JSON.stringify(c.value))
      wrong.push({i, command: c.command, ok, value: JSON.stringify(value).slice(0, 200),
                  expected: JSON.stringify(c.value).slice(0, 200)});
  };
  await Promise.all(cases.map((c, i) =>
      celdor.invoke(c.command, c.args).then((v) => settle(i, true, v), (e) => settle(i, false, e))));

  // An event goes out before its emit is answered: all are in by now.
  return {
    calls: cases.length,
    ui: cases.filter((c) => c.ui).length,
    refused: cases.filter((c) => c.ui && !c.ok && c.value.endsWith(" not allowed by ACL")).length,
    settled: settledTimes.filter((n) => n === 1).length,
    inOrder: [laneOrder, spotOrder].every((order) => order.every((value, k) => k === 0 || order[k - 1] < value)),
    wrong: wrong.slice(0, 10),
    wrongCount: wrong.length,
    heard: JSON.stringify(heard) === JSON.stringify(emitted),
    emitted: emitted.length,
  };
)js";

class Load : public LocalPageTest {
 protected:
  std::optional<std::string> startup_path() override {
    docs_.write("start.md", kStartText);
    return docs_.file("start.md");
  }

  void SetUp() override {
    docs_.write("listed/a.md", "a");
    docs_.write("listed/b.md", "b");
    docs_.write("listed/c.txt", "c");
    std::filesystem::create_directory(docs_.file("listed/sub.md"));
    LocalPageTest::SetUp();
    ASSERT_TRUE(run_script(view(),
                           "window.heard = []; await celdor.event.listen('load', (e) => heard.push(e.payload));"
                           "return true;")
                    .ok);
    app_->set_call_observer(
        [this](std::string_view, const platform::Caller&, bool admitted) { ++(admitted ? admitted_ : refused_); });
  }

  // Runs burst `round` and checks it; returns the number of calls the UI process decided.
  int burst(int round) {
    SCOPED_TRACE("round " + std::to_string(round));
    admitted_ = refused_ = 0;
    const json startup = round == 1 ? json{{"content", kStartText}, {"path", docs_.file("start.md")}} : json();
    const json env = {{"round", round},
                      {"files", kFiles},
                      {"repeat", kRepeat},
                      {"small", kSmallCalls},
                      {"dir", docs_.path()},
                      {"listed", docs_.file("listed")},
                      {"missing", docs_.file("missing")},
                      {"startup", startup}};
    const auto result = run_script(view(), "const env = " + env.dump() + ";\n" + kBurst);
    EXPECT_TRUE(result.ok) << result.value;
    if (!result.ok) return 0;
    const auto outcome = json::parse(result.value);
    const int calls = outcome.at("calls");
    const int ui = outcome.at("ui");
    EXPECT_EQ(outcome.at("settled"), calls);
    EXPECT_EQ(outcome.at("wrongCount"), 0) << outcome.at("wrong").dump(2);
    EXPECT_EQ(outcome.at("inOrder"), true);
    EXPECT_EQ(outcome.at("heard"), true) << outcome.at("emitted") << " events emitted";
    // Each call that reached the UI process was decided once, and refused only where expected.
    EXPECT_EQ(admitted_ + refused_, ui);
    EXPECT_EQ(refused_, outcome.at("refused"));
    EXPECT_GT(refused_, 0);
    for (int file = 0; file < kFiles; file += 7)
      EXPECT_TRUE(read_file(docs_.file("doc-" + std::to_string(file) + ".md")) == document_text(round, file)) << file;
    EXPECT_TRUE(read_file(docs_.file("same.md")) == document_text(round, kFiles - 1));
    EXPECT_FALSE(std::filesystem::exists(docs_.file("never.md")));
    return admitted_ + refused_;
  }

  TempDir docs_;
  int admitted_ = 0;
  int refused_ = 0;
};

TEST_F(Load, ThousandsOfConcurrentCallsAreEachAnsweredOnceRightlyAndInOrder) {
  const int decided = burst(1);
  EXPECT_GT(decided, kSmallCalls);
}

TEST_F(Load, MemoryStaysFlatAcrossBursts) {
#if defined(__SANITIZE_ADDRESS__)
  // Freed blocks wait in AddressSanitizer's quarantine, so resident memory grows whatever we do.
  GTEST_SKIP() << "resident memory is not the program's own under AddressSanitizer";
#endif
  // Each burst moves about 35 MiB of documents through the UI process (64 writes and 64 reads of
  // 270 KiB) besides some 3,000 small calls. The first bursts grow the allocator's arenas and the
  // toolkit's caches to their working size; after that a burst gives back what it takes, and
  // resident memory moves by a few hundred KiB from one burst to the next (measured here). From
  // the end of burst 2 to the end of burst 10, 280 MiB and 25,000 calls later, 3 MiB is ten times
  // that noise, and less than keeping 128 bytes per call or a dozen documents would leave behind.
  constexpr int kRounds = 10;
  long after_second = 0;
  for (int round = 1; round <= kRounds; ++round) {
    burst(round);
    if (HasFailure()) return;
    if (round == 2) after_second = memory_in_use_kib();
  }
  const long after_last = memory_in_use_kib();
  RecordProperty("rss_after_round_2_kib", std::to_string(after_second));
  RecordProperty("rss_after_last_round_kib", std::to_string(after_last));
  EXPECT_LT(after_last - after_second, 3 * 1024)
      << after_second << " KiB after burst 2, " << after_last << " KiB after burst " << kRounds;
}

std::size_t toplevel_count() {
  GList* toplevels = gtk_window_list_toplevels();
  const std::size_t count = g_list_length(toplevels);
  g_list_free(toplevels);
  return count;
}

TEST_F(Load, DozensOfQueuedChoosersAreEachAnsweredNullWhenCancelled) {
  // One chooser first, so that what the toolkit starts once and keeps (its file-system helpers
  // and I/O threads) is part of the baseline.
  start_call(view(), "warm", "'pick_directory'");
  GtkFileChooser* first = wait_for_chooser();
  ASSERT_NE(first, nullptr);
  respond(first, GTK_RESPONSE_CANCEL);
  ASSERT_EQ(settle(view(), "warm").value, "null");
  ASSERT_TRUE(run_until([] { return shown_choosers().empty(); }));
  const std::size_t toplevels = toplevel_count();
  const std::size_t threads = thread_count();
  admitted_ = refused_ = 0;

  // The three commands wait on the task runtime's few workers, so most of them queue; the page's
  // own choosers show at once. All are started in one loop.
  const auto started = run_script(view(), R"(
    const calls = [];
    for (let i = 0; i < 12; i++) {
      calls.push(() => celdor.invoke("pick_directory"));
      calls.push(() => celdor.invoke("pick_open_path"));
      calls.push(() => celdor.invoke("pick_save_path", {filename: "n" + i + ".xls"}));
      if (i % 2) calls.push(() => celdor.dialog.open({directory: i % 4 === 1}));
      else calls.push(() => celdor.dialog.save({filename: "d" + i}));
    }
    window.picksLeft = calls.length;
    window.picks = Promise.all(calls.map((call) => call().then((value) => ({ok: true, value}),
                                                               (value) => ({ok: false, value}))
                                                     .finally(() => window.picksLeft--)));
    return calls.length;)");
  ASSERT_TRUE(started.ok) << started.value;
  const int calls = std::stoi(started.value);

  // Cancelled or closed as they come, by the button or as a window manager closes a window.
  int dismissed = 0;
  std::size_t most_at_once = 0;
  const bool all_answered = run_until(
      [&] {
        const auto shown = shown_choosers();
        most_at_once = std::max(most_at_once, shown.size());
        for (auto* chooser : shown) {
          if (dismissed++ % 2) respond(chooser, GTK_RESPONSE_CANCEL);
          else gtk_window_close(GTK_WINDOW(chooser));
        }
        return run_script(view(), "return window.picksLeft;").value == "0";
      },
      120s);
  ASSERT_TRUE(all_answered) << dismissed << " choosers dismissed for " << calls << " calls";
  EXPECT_GT(most_at_once, 1u);
  const auto answers = json::parse(run_script(view(), "return await window.picks;").value);
  ASSERT_EQ(answers.size(), static_cast<std::size_t>(calls));
  for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], json({{"ok", true}, {"value", nullptr}})) << i;
  EXPECT_EQ(admitted_, calls);
  EXPECT_EQ(refused_, 0);

  // No chooser left behind, shown or hidden.
  EXPECT_TRUE(run_until([&] { return toplevel_count() == toplevels; })) << toplevel_count() << " vs " << toplevels;

  // The pool is fixed, so a worker stuck on an abandoned chooser would not show in the thread
  // count: every worker must take a new chooser at once.
  const std::size_t workers = platform::TaskRuntime::kDefaultWorkers;
  for (std::size_t i = 0; i < workers; ++i) start_call(view(), "free-" + std::to_string(i), "'pick_directory'");
  const auto again = wait_for_choosers(workers);
  ASSERT_EQ(again.size(), workers);
  for (auto* chooser : again) respond(chooser, GTK_RESPONSE_CANCEL);
  for (std::size_t i = 0; i < workers; ++i) EXPECT_EQ(settle(view(), "free-" + std::to_string(i)).value, "null");

  // No thread of its own either; the toolkit's idle I/O threads end on their own, within seconds.
  EXPECT_TRUE(run_until([&] { return thread_count() <= threads; }, 40s)) << thread_count() << " vs " << threads;
}

}  // namespace
}  // namespace celdor::test
