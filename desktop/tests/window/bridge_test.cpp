#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/local_page.hpp"

namespace celdor::test {
namespace {

class Bridge : public LocalPageTest {};

TEST_F(Bridge, ALocalPageGetsItsCallAnsweredWhateverTheBody) {
  // Each entry is JavaScript source, not data: the page evaluates it. The list includes values
  // JSON has no form for, such as undefined and a function, and a byte view that starts one byte
  // into its buffer.
  for (const char* args : {"undefined", "{}", "{path: 'x', extra: true}", "null", "42", "'text'", "[1, 2]",
                           "new ArrayBuffer(8)", "new Uint8Array([1, 2, 3]).subarray(1)", "() => 1"}) {
    const auto result = invoke(view(), "'get_server_url'", args);
    EXPECT_TRUE(result.ok) << args << ": " << result.value;
    EXPECT_EQ(result.value, "\"https://editor.example/app\"") << args;
  }
}

TEST_F(Bridge, NamesNoGrantListsAreRefusedBeforeDispatch) {
  using namespace std::string_literals;
  const std::pair<const char*, std::string> cases[] = {
      {"'Get_server_url'", "Command Get_server_url not allowed by ACL"},
      {"'get_server_url '", "Command get_server_url  not allowed by ACL"},
      {"'GET_SERVER_URL'", "Command GET_SERVER_URL not allowed by ACL"},
      {"'no_such_command'", "Command no_such_command not allowed by ACL"},
      {"''", "Command  not allowed by ACL"},
      {"'window:set_title'", "Command window:set_title not allowed by ACL"},
      {"'opener:open_path'", "Command opener:open_path not allowed by ACL"},
      {"'caf\\u00e9'", "Command caf\u00e9 not allowed by ACL"},
      // A NUL must not end the name early and let the part before it through.
      {"'get_server_url\\u0000x'", "Command get_server_url\0x not allowed by ACL"s},
      {"'\\u0000'", "Command \0 not allowed by ACL"s},
      // Nor a lone surrogate, which UTF-8 cannot carry: the name is judged whole, shown with U+FFFD.
      {"'get_server_url\\uD800abc'", "Command get_server_url\uFFFDabc not allowed by ACL"},
      {"'\\uDC00x'", "Command \uFFFDx not allowed by ACL"},
      {"'get_server_url\\uDBFF'", "Command get_server_url\uFFFD not allowed by ACL"},
      {"(String.prototype.isWellFormed = () => true, 'get_server_url\\uD800')",
       "Command get_server_url\uFFFD not allowed by ACL"},
      {"(String.prototype.includes = () => false, 'get_server_url\\u0000x')",
       "Command get_server_url\0x not allowed by ACL"s},
  };
  for (const auto& [name, message] : cases) {
    const auto result = invoke(view(), name);
    EXPECT_FALSE(result.ok) << name;
    EXPECT_EQ(result.value, nlohmann::json(message).dump()) << name;
  }
}

TEST_F(Bridge, ACallIsNamedByItsDocumentsAddressAsItIsNow) {
  std::vector<std::string> callers;
  app_->set_call_observer(
      [&](std::string_view, const platform::Caller& caller, bool) { callers.emplace_back(caller.url); });
  // A page of the program's scheme may change its query and fragment in place, not its path.
  const auto result = run_script(view(), R"(
    const call = () => celdor.invoke("get_server_url");
    await call();
    await call();
    history.pushState(null, "", "?moved");
    await call();
    // Nothing the page redefines changes how its document and address are read.
    Object.defineProperty(Document.prototype, "URL", {get: () => "celdor://localhost/test.html?moved"});
    WeakRef.prototype.deref = () => document;
    history.replaceState(null, "", "?again");
    await call();
    location.hash = "part";  // the fragment is the page's own state: the same address
    await call();
    return "called";)");
  EXPECT_EQ(result.value, "\"called\"");
  const std::string page = "celdor://localhost/test.html";
  EXPECT_EQ(callers, (std::vector<std::string>{page, page, page + "?moved", page + "?again", page + "?again"}));
}

TEST_F(Bridge, BadCallsAreRejectedNotDropped) {
  EXPECT_EQ(invoke(view(), "42").value, "\"the command name must be a string\"");
  // JSON.stringify throws on a cycle. The script returns the caught error as text, so a call that
  // wrongly went through would show as "resolved".
  const auto cyclic = run_script(view(), R"(
    const a = {}; a.self = a;
    try { await celdor.invoke("get_server_url", a); return "resolved"; } catch (e) { return String(e); })");
  EXPECT_NE(cyclic.value.find("the arguments cannot be sent"), std::string::npos) << cyclic.value;
  // A lone surrogate in a string of the arguments: the whole call is refused, nothing cut short.
  const auto lone = run_script(view(), R"(
    const outcome = async (call) => { try { await call(); return "resolved"; } catch (e) { return String(e); } };
    return [await outcome(() => celdor.event.emit("saved\uD800x", 1)),
            await outcome(() => celdor.event.listen("\uDC00", () => {})),
            await outcome(() => celdor.invoke("opener:open_url", {url: "https://a.example/\uD800"}))];)");
  const auto outcomes = nlohmann::json::parse(lone.value);
  // Without this stop, a shorter list would let the loop below pass on fewer outcomes.
  ASSERT_EQ(outcomes.size(), 3u);
  for (const auto& outcome : outcomes) {
    const auto text = outcome.get<std::string>();
    EXPECT_TRUE(text.starts_with("invalid call body: ") && text.find("surrogate") != std::string::npos) << text;
  }
}

// A page's script can nest a value far deeper than the bridge takes: the call is refused with a
// message, and the window goes on answering.
TEST_F(Bridge, ABodyNestedTooDeeplyIsRefusedAndTheWindowLivesOn) {
  // 20000 levels against a limit of 512. The value is sent both as an event's payload and inside a
  // command's arguments, and each must give the same refusal.
  const auto result = run_script(view(), R"(
    let value = 1;
    for (let i = 0; i < 20000; i++) value = [value];
    const outcome = async (call) => { try { await call(); return "resolved"; } catch (e) { return String(e); } };
    return [await outcome(() => celdor.event.emit("deep", value)),
            await outcome(() => celdor.invoke("get_server_url", { payload: value }))];)");
  const std::string refused = "invalid call body: nested deeper than 512 levels";
  EXPECT_EQ(result.value, nlohmann::json({refused, refused}).dump());
  EXPECT_EQ(invoke(view(), "'get_server_url'").value, "\"https://editor.example/app\"");
}

TEST_F(Bridge, ManyCallsAreEachAnsweredOnceInOrder) {
  // Nothing is awaited until all 500 calls are sent. Those with i divisible by 3, 167 of them, are
  // refused, so refusals and answers must keep one common order. Both handlers record i; a lost
  // answer would leave Promise.all pending.
  const auto result = run_script(view(), R"(
    const answers = [];
    const calls = [];
    for (let i = 0; i < 500; i++) {
      const name = i % 3 === 0 ? "nope" : "get_server_url";
      calls.push(celdor.invoke(name).then(() => answers.push(i), () => answers.push(i)));
    }
    await Promise.all(calls);
    return answers.every((v, i) => v === i) && answers.length === 500;)");
  EXPECT_EQ(result.value, "true");
}

// What waits on an answer runs as soon as the answer has come (see answer_turn.hpp), and the way it
// is made to run leaves nothing the page can see: no event it hears, no window.event, no node.
TEST_F(Bridge, WhatWaitsOnAnAnswerRunsWithNothingOfItSeen) {
  const auto result = run_script(view(), R"(
    let heard = 0;
    for (const target of [window, document])
      for (const capture of [true, false]) target.addEventListener("celdor-answered", () => { heard++; }, {capture});
    const nodes = document.getElementsByTagName("*").length;
    const seen = [];
    for (let i = 0; i < 3; i++) {
      seen.push(await celdor.invoke("get_server_url") === "https://editor.example/app", window.event);
    }
    try { await celdor.invoke("nope"); } catch (refusal) { seen.push(String(refusal), window.event); }
    return [heard, document.getElementsByTagName("*").length === nodes, seen];)");
  EXPECT_EQ(result.value, R"([0,true,[true,null,true,null,true,null,"Command nope not allowed by ACL",null]])");
}

TEST_F(Bridge, TheInterfaceIsFrozenAndHidden) {
  // Each attempt has its own try, because writing to or deleting a locked property throws in
  // strict mode and is silently ignored otherwise. What counts is the state left afterwards.
  const auto result = run_script(view(), R"(
    const before = window.celdor.invoke;
    try { window.celdor = {}; } catch {}
    try { window.celdor.invoke = () => 0; } catch {}
    try { delete window.celdor; } catch {}
    return [Object.keys(window).includes("celdor"), window.celdor.invoke === before, Object.isFrozen(window.celdor),
            Object.getOwnPropertyDescriptor(window, "celdor").configurable];)");
  EXPECT_EQ(result.value, "[false,true,true,false]");
}

TEST_F(Bridge, TheInterfacesComeInTheirOrder) {
  // The framework's own namespaces, then the file chooser's, then the opener's.
  EXPECT_EQ(run_script(view(), "return Object.keys(window.celdor);").value,
            R"(["invoke","app","event","window","webview","path","dialog","opener"])");
}

}  // namespace
}  // namespace celdor::test
