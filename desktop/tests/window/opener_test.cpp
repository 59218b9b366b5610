// The opener service and its link handler, with a real default application of the desktop: a
// test program registered in the tests' private home (see support/default_handler.hpp).
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/gobject_ptr.hpp"
#include "support/default_handler.hpp"
#include "support/harness.hpp"
#include "support/session_bus.hpp"

namespace celdor::test {
namespace {

using nlohmann::json;

constexpr const char* kLinksPage = R"html(<!DOCTYPE html><title>links</title>
<a id="blank" href="https://example.org/blank" target="_blank">blank</a>
<a id="plain" href="https://example.org/plain">plain</a>
<a id="file" href="file:///etc/passwd" target="_blank">file</a>
<a id="ftp" href="ftp://example.org/" target="_blank">ftp</a>
<a id="mail" href="mailto:someone@example.org">mail</a>
<a id="tel" href="tel:+33123456789">tel</a>
<a id="relative" href="/elsewhere.html" target="_blank">relative</a>
<a id="nohref" target="_blank"><span id="nohref-text">no address</span></a>
<a id="outer" href="https://example.org/outer" target="_blank"><span id="inner">nested</span></a>
<a id="handled" href="https://example.org/handled" target="_blank" onclick="event.preventDefault()">handled</a>
<script>
  // After the interface's own listener: notes what it decided, then keeps the page where it is.
  window.prevented = [];
  addEventListener("click", (event) => { prevented.push(event.defaultPrevented); event.preventDefault(); });
  window.click = (id, init) => document.getElementById(id).dispatchEvent(
      new MouseEvent("click", Object.assign({bubbles: true, cancelable: true, composed: true}, init)));
</script>)html";

// One mail link over the whole page, for a real click; "?go=<address>" follows an address by
// script alone as the page loads, with no click.
constexpr const char* kMailPage = R"html(<!DOCTYPE html><title>mail</title>
<a href="mailto:someone@example.org?subject=Bonjour" style="position: fixed; inset: 0">écrire</a>
<script>
  const go = new URLSearchParams(location.search).get("go");
  if (go) location.href = go;
</script>)html";

class Opener : public ::testing::Test {
 protected:
  // The handler's list of launches is shared by the tests, and taking them empties it, so nothing
  // left by an earlier test is counted in this one.
  void SetUp() override { handler_.take_launches(); }

  std::unique_ptr<platform::Application> start(const std::string& first_page) {
    auto app = build_app(test_context(
        {{"/test.html", "<!DOCTYPE html><title>test</title>"}, {"/links.html", kLinksPage}, {"/mail.html", kMailPage}},
        first_page));
    // A full http address is waited for as it stands, while a bare name such as test.html is
    // looked for under the program's own scheme. The check is not fatal because gtest's fatal ones
    // cannot be used in a function that returns a value.
    EXPECT_TRUE(wait_for_page(*app, first_page.starts_with("http") ? first_page : "celdor://localhost/" + first_page));
    return app;
  }

  // Waits for `count` launches of the default application and returns them, sorted.
  std::vector<std::string> launches(std::size_t count) {
    std::vector<std::string> all;
    run_until([&] {
      for (auto& launch : handler_.take_launches()) all.push_back(std::move(launch));
      // With a count of 0 this holds at once, and the 300 ms that follow are the whole proof that
      // nothing was opened. Launches beyond the count are returned too, so comparing with an exact
      // list also catches one too many.
      return all.size() >= count;
    });
    run_for(300ms);  // and nothing more comes
    for (auto& launch : handler_.take_launches()) all.push_back(std::move(launch));
    // Launches may arrive in another order than they were asked for, so the expected lists are
    // written sorted.
    std::ranges::sort(all);
    return all;
  }

  DefaultHandler& handler_ = DefaultHandler::installed();
  TempDir home_;
  ScopedEnv data_{"XDG_DATA_HOME", home_.file("data")};
};

TEST_F(Opener, OpensAddressesInItsScopeWithTheDesktopsDefaultApplication) {
  auto app = start("test.html");
  for (const char* url :
       {"https://example.org/a?b=c#d", "http://127.0.0.1:9/x", "mailto:someone@example.org", "tel:+33123456789"}) {
    // The arguments become part of a script, where a dumped JSON object is valid as it is, with
    // its quotes already escaped.
    const auto result = invoke(main_view(*app), "'opener:open_url'", json({{"url", url}}).dump());
    EXPECT_TRUE(result.ok) << url << ": " << result.value;
    EXPECT_EQ(launches(1), std::vector<std::string>{url});
  }
}

TEST_F(Opener, RefusesEveryOtherAddressAndOpensNothing) {
  auto app = start("test.html");
  // Besides other schemes, the list has near misses of an allowed address: capitals in the scheme,
  // a space before it, a line end after the address, a space inside. They are refused, not tidied
  // up and opened.
  for (const char* url : {"file:///etc/passwd", "ftp://example.org/", "javascript:alert(1)", "data:text/html,x",
                          "HTTPS://example.org/", " https://example.org/", "https://example.org/\n",
                          "https://exa mple.org/", "celdor://localhost/test.html", ""}) {
    const auto result = invoke(main_view(*app), "'opener:open_url'", json({{"url", url}}).dump());
    EXPECT_FALSE(result.ok) << url;
    // The message repeats the address untouched. Answers come back as JSON text, so the expected
    // string is dumped as well, which escapes the line end in the same way on both sides.
    EXPECT_EQ(result.value, json(std::string("Not allowed to open url ") + url).dump());
  }
  const auto no_url = invoke(main_view(*app), "'opener:open_url'", "{path: '/etc/passwd'}");
  EXPECT_EQ(no_url.value, json("invalid args `url` for command `opener:open_url`: command opener:open_url missing "
                               "required key url")
                              .dump());
  // open_path is refused as a command, and the message does not mention the path; open_url is
  // available but judged address by address.
  const auto open_path = invoke(main_view(*app), "'opener:open_path'", "{path: '/etc/passwd'}");
  EXPECT_EQ(open_path.value, json("Command opener:open_path not allowed by ACL").dump());
  EXPECT_EQ(launches(0), std::vector<std::string>{});
}

TEST_F(Opener, RevealsItemsThroughTheFileManagerOnTheSessionBus) {
  PrivateSessionBus bus;
  FakeFileManager file_manager(bus.address());
  auto app = start("test.html");
  TempDir files;
  files.write("notes dir/a.md", "a");
  files.write("b.md", "b");
  const auto result = invoke(main_view(*app), "'opener:reveal_item_in_dir'",
                             json({{"paths", {files.file("notes dir/a.md"), files.file("b.md")}}}).dump());
  EXPECT_TRUE(result.ok) << result.value;
  // Both items arrive in the order given, as file addresses, with the space in the folder's name
  // written as %20.
  EXPECT_EQ(file_manager.shown(), (std::vector<std::string>{"file://" + files.path() + "/notes%20dir/a.md",
                                                            "file://" + files.path() + "/b.md"}));
  // The file manager took the request, so the fallback of opening the folders must not run as
  // well.
  EXPECT_EQ(launches(0), std::vector<std::string>{});
}

TEST_F(Opener, WithoutAFileManagerRevealOpensTheItemsFolders) {
  TempDir files;
  files.write("notes/a.md", "a");
  files.write("notes/b.md", "b");
  for (const bool with_bus : {false, true}) {
    // Declared before the application, so the bus outlives it in each round. Having no bus and
    // having one without a file manager must lead to the same result.
    std::optional<PrivateSessionBus> bus;  // a bus with no file manager on it
    if (with_bus) bus.emplace();
    auto app = start("test.html");
    const auto result = invoke(main_view(*app), "'opener:reveal_item_in_dir'",
                               json({{"paths", {files.file("notes/a.md"), files.file("notes/b.md")}}}).dump());
    EXPECT_TRUE(result.ok) << result.value;
    // The desktop hands a local folder to the application by its path.
    EXPECT_EQ(launches(1), std::vector<std::string>{files.file("notes")}) << with_bus;
  }
}

// One missing item is enough to refuse the whole request: the first case also names a.md, which
// exists, and still nothing may open.
TEST_F(Opener, RevealNeedsItemsThatExist) {
  auto app = start("test.html");
  TempDir files;
  files.write("a.md", "a");
  // clang-format off
  const std::pair<json, std::string> cases[] = {
      {{{"paths", {files.file("a.md"), files.file("missing.md")}}}, "Cannot reveal " + files.file("missing.md") + ": it does not exist"},
      {{{"paths", {""}}}, "Cannot reveal : it does not exist"},
      {{{"paths", json::array()}}, "Nothing to reveal: no path given"},
      {{{"paths", files.file("a.md")}},
       "invalid args `paths` for command `opener:reveal_item_in_dir`: invalid type: string \"" + files.file("a.md") +
           "\", expected a sequence of strings"},
  };
  // clang-format on
  for (const auto& [args, message] : cases) {
    const auto result = invoke(main_view(*app), "'opener:reveal_item_in_dir'", args.dump());
    EXPECT_FALSE(result.ok) << args;
    EXPECT_EQ(result.value, json(message).dump()) << args;
  }
  EXPECT_EQ(launches(0), std::vector<std::string>{});
}

TEST_F(Opener, LinksForAnotherWindowOpenWithTheDesktopInsteadOfThePage) {
  auto app = start("links.html");
  struct Click {
    const char* target;
    const char* init;
    bool taken;  // the page's own navigation was cancelled by the link handler
  };
  // Control or shift hands even a plain link to the desktop, while meta, alt or the middle button
  // leave a _blank link to the page. File and ftp links stay with the page too, as opener:open_url
  // refuses such addresses. A click on text inside a link counts for the link around it, provided
  // that link has an address.
  const Click clicks[] = {
      {"blank", "{}", true},
      {"plain", "{}", false},
      {"plain", "{ctrlKey: true}", true},
      {"plain", "{shiftKey: true}", true},
      {"blank", "{metaKey: true}", false},
      {"blank", "{altKey: true}", false},
      {"blank", "{button: 1}", false},
      {"file", "{}", false},
      {"ftp", "{}", false},
      {"mail", "{ctrlKey: true}", true},
      {"tel", "{shiftKey: true}", true},
      {"relative", "{}", false},  // the program's own page: not an address for another program
      {"nohref-text", "{}", false},
      {"inner", "{}", true},
      {"handled", "{}", false},
  };
  for (const auto& click : clicks) {
    // The event is dispatched synchronously, so the page has already noted the decision when pop()
    // reads it, and the list is empty again for the next click.
    const auto prevented = run_script(
        main_view(*app), "click('" + std::string(click.target) + "', " + click.init + "); return prevented.pop();");
    // An already handled click counts as prevented by the page, not by the handler.
    const bool expected = click.taken || std::string(click.target) == "handled";
    EXPECT_EQ(prevented.value, expected ? "true" : "false") << click.target << " " << click.init;
  }
  // Six launches for the six clicks marked as taken; the plain link appears twice, once for
  // control and once for shift.
  EXPECT_EQ(launches(6), (std::vector<std::string>{"https://example.org/blank", "https://example.org/outer",
                                                   "https://example.org/plain", "https://example.org/plain",
                                                   "mailto:someone@example.org", "tel:+33123456789"}));
  EXPECT_EQ(std::string(webkit_web_view_get_uri(main_view(*app))), "celdor://localhost/links.html");
}

TEST_F(Opener, ARemotePagesLinkIsTakenOverButOpensNothing) {
  LoopbackServer server;
  server.add_page("/page.html", std::string(kLinksPage));
  auto app = start(server.url("/page.html"));
  std::vector<std::pair<std::string, bool>> decisions;
  app->set_call_observer([&](std::string_view command, const platform::Caller&, bool admitted) {
    decisions.emplace_back(command, admitted);
  });
  for (const char* init : {"{}", "{shiftKey: true}"}) {
    const auto prevented =
        run_script(main_view(*app), "click('blank', " + std::string(init) + "); return prevented.pop();");
    // The link handler cancels the click even though its call is then refused, so a refusal does
    // not fall back to the page's own navigation.
    EXPECT_EQ(prevented.value, "true") << init;
  }
  // Reading the click's outcome does not wait for the command, so both decisions are awaited here
  // before they are compared.
  ASSERT_TRUE(run_until([&] { return decisions.size() == 2; }));
  EXPECT_EQ(decisions,
            (std::vector<std::pair<std::string, bool>>{{"opener:open_url", false}, {"opener:open_url", false}}));
  EXPECT_EQ(launches(0), std::vector<std::string>{});
  EXPECT_EQ(std::string(webkit_web_view_get_uri(main_view(*app))), server.url("/page.html"));
}

TEST_F(Opener, AMailLinkTheUserFollowsGoesToTheMailProgramAndThePageStays) {
  auto app = start("mail.html");
  // A real click in the view, not an event dispatched by a script; the next test follows the same
  // kind of address by script alone, and there nothing opens.
  click_page(main_view(*app));
  EXPECT_EQ(launches(1), std::vector<std::string>{"mailto:someone@example.org?subject=Bonjour"});
  EXPECT_EQ(std::string(webkit_web_view_get_uri(main_view(*app))), "celdor://localhost/mail.html");
  // The title is checked as well as the address, since other content could be shown under the same
  // address.
  EXPECT_EQ(run_script(main_view(*app), "return document.title;").value, "\"mail\"");
}

TEST_F(Opener, AScriptAloneOpensNothingAndNoAddressTheViewCannotShowReplacesThePage) {
  for (const char* url : {"mailto:other@example.org", "tel:+33123456789", "ftp://example.org/", "file:///etc/passwd"}) {
    // Escaping the reserved characters keeps the whole address in one query value: a colon becomes
    // %3A and an at sign %40, and URLSearchParams decodes them again in the page.
    const std::string page =
        "mail.html?go=" + std::string(platform::GCharPtr(g_uri_escape_string(url, nullptr, TRUE)).get());
    auto app = start(page);
    // The page's script follows the address as it loads, so a launch or a change of page it caused
    // has this time to appear.
    run_for(300ms);
    EXPECT_EQ(std::string(webkit_web_view_get_uri(main_view(*app))), "celdor://localhost/" + page) << url;
    EXPECT_EQ(run_script(main_view(*app), "return document.title;").value, "\"mail\"") << url;
  }
  EXPECT_EQ(launches(0), std::vector<std::string>{});
}

TEST_F(Opener, AnUntrustedPagesMailLinkOpensNothingAndThePageStays) {
  LoopbackServer server;
  server.add_page("/mail.html", kMailPage);
  auto app = start(server.url("/mail.html"));
  // The page and the click are those of the test in which the mail program opens; what differs is
  // that a server delivers the page, and that alone must stop the launch.
  click_page(main_view(*app));
  EXPECT_EQ(launches(0), std::vector<std::string>{});
  EXPECT_EQ(std::string(webkit_web_view_get_uri(main_view(*app))), server.url("/mail.html"));
  EXPECT_EQ(run_script(main_view(*app), "return document.title;").value, "\"mail\"");
}

}  // namespace
}  // namespace celdor::test
