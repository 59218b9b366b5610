// When the editor cannot be reached or its page dies: the program's connection page, in French,
// and the window coming back by itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "lib/commands/server_url.hpp"
#include "platform/acl/origin.hpp"
#include "platform/connection/unresponsive_bar.hpp"
#include "platform/window/window.hpp"
#include "run_program.hpp"
#include "support/harness.hpp"
#include "support/self_signed_server.hpp"

namespace celdor::test {
namespace {

constexpr const char* kConnectionPage = "celdor://localhost/connection.html";

// The web processes this process started.
std::vector<pid_t> web_processes() {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos || line.find("(WebKitWebProces") == std::string::npos) continue;
    std::istringstream rest(line.substr(name_end + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid()) found.push_back(std::stoi(entry.path().filename().string()));
  }
  return found;
}

// The visible buttons under `widget`, by label.
void find_buttons(GtkWidget* widget, std::map<std::string, GtkButton*>& found) {
  if (!gtk_widget_get_visible(widget)) return;
  if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)))
    found[gtk_button_get_label(GTK_BUTTON(widget))] = GTK_BUTTON(widget);
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(
        GTK_CONTAINER(widget),
        +[](GtkWidget* child, gpointer out) {
          find_buttons(child, *static_cast<std::map<std::string, GtkButton*>*>(out));
        },
        &found);
}

std::string text_of(const ScriptResult& result) {
  if (!result.ok) return "";
  auto value = nlohmann::json::parse(result.value, nullptr, false);
  return value.is_string() ? value.get<std::string>() : "";
}

class Connection : public ::testing::Test {
 protected:
  void start(const std::string& first_page) {
    app_ = build_app(test_context({}, first_page));
    ASSERT_TRUE(app_);
  }
  WebKitWebView* view() { return main_view(*app_); }
  std::string shown() {
    const char* uri = webkit_web_view_get_uri(view());
    return uri ? uri : "";
  }
  bool shows_connection_page() { return shown().starts_with(kConnectionPage); }
  // A member of the connection page's query: its cause, the address it names.
  std::string shown_query(const char* name) {
    platform::GUriPtr parsed(g_uri_parse(shown().c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!parsed || !g_uri_get_query(parsed.get())) return "";
    GHashTable* query = g_uri_parse_params(g_uri_get_query(parsed.get()), -1, "&", G_URI_PARAMS_NONE, nullptr);
    const char* value = query ? static_cast<const char*>(g_hash_table_lookup(query, name)) : nullptr;
    std::string found = value ? value : "";
    if (query) g_hash_table_unref(query);
    return found;
  }
  platform::Notice& notice() { return app_->window("main")->notice(); }
  // The connection page's visible text, once it has asked where the address comes from.
  std::string page_text() {
    std::string text;
    run_until(
        [&] {
          // Briefly: a script caught by the page's next attempt never answers.
          text = text_of(run_script(
              view(), "return document.getElementById('source').hidden ? '' : document.body.innerText;", 1s));
          return !text.empty();
        },
        10s);  // the page may be between two attempts
    return text;
  }

  // The attempts the connection page has made since it was shown, without being loaded again.
  int attempts_made() {
    const std::string made =
        text_of(run_script(view(), "return document.getElementById('status').dataset.attempts || '0';", 1s));
    return made.empty() ? 0 : std::stoi(made);
  }

  TempDir home_dir_;
  ScopedEnv home_{"HOME", home_dir_.path()};
  std::unique_ptr<platform::Application> app_;
};

TEST_F(Connection, AClosedPortShowsWhatWasTriedAndWhereTheAddressCameFromThenReconnectsByItself) {
  const unsigned port = LoopbackServer::closed_port();
  ASSERT_NE(port, 0u);
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/editeur";
  ScopedEnv server_url("KELVANTO_SERVER_URL", address);
  start("index.html");
  ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 5s)) << shown();
  const std::string text = page_text();
  EXPECT_NE(text.find("Serveur injoignable"), std::string::npos) << text;
  EXPECT_NE(text.find("Adresse essayée : " + address), std::string::npos) << text;
  EXPECT_NE(text.find("la variable d'environnement KELVANTO_SERVER_URL"), std::string::npos) << text;
  EXPECT_NE(text.find("Réessayer"), std::string::npos) << text;

  // The server comes up on that port: the next attempt, two seconds on, reaches it.
  LoopbackServer server(port);
  ASSERT_TRUE(run_until([&] { return server.received("/editeur"); }, 10s));
  ASSERT_TRUE(wait_for_page(*app_, address));
  // Left by replacing it: Back never returns to the connection page.
  EXPECT_FALSE(webkit_web_view_can_go_back(view()) &&
               std::string(webkit_back_forward_list_item_get_uri(
                               webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(view()))))
                   .starts_with(kConnectionPage));
}

// The connection page, its form and its retries belong to the window's server: the origin its first
// page sent it to. Any other address that fails was chosen by a page: the page shown stays, a
// notice names the address, and nothing tries it again.
TEST_F(Connection, OnlyTheServersAddressesGetTheConnectionPageAndItsRetries) {
  LoopbackServer server;
  const unsigned port = LoopbackServer::closed_port();
  ASSERT_NE(port, 0u);
  const std::string closed = "http://127.0.0.1:" + std::to_string(port);
  server.add_redirect("/vers-ailleurs", closed + "/nouvelle-adresse");
  struct Case {
    std::string configured;  // the server's address
    std::string then;        // where the server's page sends the window, if anywhere
    std::string named;       // the address the connection page names; empty: no connection page
    std::string retried;     // what the retries ask of the closed port once it opens; empty: nothing
  };
  const Case cases[] = {
      // The server's own address.
      {closed + "/editeur", "", closed + "/editeur", "/editeur"},
      // The server's address that redirects elsewhere is still the server's.
      {server.url("/vers-ailleurs"), "", server.url("/vers-ailleurs"), "/nouvelle-adresse"},
      // Another origin, whose address says what its page likes.
      {server.url("/editeur"), closed + "/le-serveur-a-déménagé/cliquez-Réessayer", "", ""},
  };
  for (const Case& with : cases) {
    SCOPED_TRACE(with.configured + " " + with.then);
    ScopedEnv server_url("KELVANTO_SERVER_URL", with.configured);
    start("index.html");
    std::vector<std::string> loads;
    g_signal_connect(view(), "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer out) {
                       const char* uri = webkit_web_view_get_uri(view);
                       if (event == WEBKIT_LOAD_STARTED && uri)
                         static_cast<std::vector<std::string>*>(out)->emplace_back(uri);
                     }),
                     &loads);
    if (with.then.empty()) {
      ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 5s)) << shown();
      EXPECT_EQ(shown_query("address"), with.named);
      const std::string text = page_text();  // the form is there once the page knows the source
      EXPECT_NE(text.find("Adresse essayée : " + with.named), std::string::npos) << text;
    } else {
      ASSERT_TRUE(wait_for_page(*app_, with.configured));
      ASSERT_TRUE(run_script(view(), "location = " + js(with.then) + "; return true;").ok);
      ASSERT_TRUE(run_until([&] { return !notice().text().empty(); }, 5s));
      EXPECT_EQ(notice().text(),
                "Impossible de charger " + closed + "/le-serveur-a-d%C3%A9m%C3%A9nag%C3%A9/cliquez-R%C3%A9essayer");
    }

    // The closed port opens: a retry, two seconds after the first failure, would reach it.
    LoopbackServer opened(port);
    if (!with.retried.empty()) {
      EXPECT_TRUE(run_until([&] { return opened.received(with.retried); }, 10s));
    } else {
      run_for(3s);
      EXPECT_TRUE(opened.requests().empty());
      EXPECT_EQ(shown(), with.configured);  // the server's page, as it was
      EXPECT_EQ(text_of(run_script(view(), "return location.href;", 5s)), with.configured);
      EXPECT_FALSE(std::ranges::any_of(loads, [](const std::string& uri) { return uri.starts_with(kConnectionPage); }));
    }
    g_signal_handlers_disconnect_by_data(view(), &loads);
    app_.reset();
  }
}

// With no page to keep (its web process ended, and loading its address again failed), an address
// that is not the server's is named on the connection page as text alone: no form, no retry.
TEST_F(Connection, AnotherAddressWithNoPageToKeepIsNamedWithoutAFormOrARetry) {
  LoopbackServer server;
  auto elsewhere = std::make_unique<LoopbackServer>();
  const std::string address = elsewhere->url("/ailleurs");
  const auto port = static_cast<unsigned>(platform::web_origin(address)->port);
  ScopedEnv server_url("KELVANTO_SERVER_URL", server.url("/editeur"));
  start("index.html");
  ASSERT_TRUE(wait_for_page(*app_, server.url("/editeur")));
  ASSERT_TRUE(run_script(view(), "location = " + js(address) + "; return true;").ok);
  ASSERT_TRUE(wait_for_page(*app_, address));
  elsewhere.reset();
  for (const pid_t process : web_processes()) ASSERT_EQ(::kill(process, SIGKILL), 0);

  ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 10s)) << shown();
  EXPECT_EQ(shown_query("cause"), "elsewhere");
  EXPECT_EQ(shown_query("address"), address);
  std::string text;
  ASSERT_TRUE(run_until(
      [&] { return !(text = text_of(run_script(view(), "return document.body.innerText;", 1s))).empty(); }, 5s));
  EXPECT_NE(text.find("La page n'a pas pu être chargée"), std::string::npos) << text;
  EXPECT_NE(text.find("Adresse : " + address), std::string::npos) << text;
  for (const char* absent :
       {"Réessayer", "Nouvelle tentative", "Enregistrer", "Adresse du serveur", "KELVANTO_SERVER_URL"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;

  LoopbackServer opened(port);
  run_for(3s);
  EXPECT_TRUE(opened.requests().empty());
  EXPECT_EQ(shown_query("cause"), "elsewhere");
}

TEST_F(Connection, TheSourceNamedIsTheConfigFileOrTheDefault) {
  const unsigned port = LoopbackServer::closed_port();
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
  home_dir_.write(".config/kelvanto-celdor/config.json", R"({"server_url": ")" + address + R"("})");
  ScopedEnv no_variable("KELVANTO_SERVER_URL", std::nullopt);
  start("index.html");
  ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 5s)) << shown();
  const std::string text = page_text();
  EXPECT_NE(text.find("le fichier " + home_dir_.path() + "/.config/kelvanto-celdor/config.json"), std::string::npos)
      << text;
}

TEST_F(Connection, ANameThatDoesNotResolveIsSaidSo) {
  ScopedEnv server_url("KELVANTO_SERVER_URL", "http://serveur-inconnu.invalid/");
  start("index.html");
  ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 15s)) << shown();
  EXPECT_NE(page_text().find("Serveur introuvable"), std::string::npos);
}

TEST_F(Connection, RetriesAtOnceOnANetworkChangeOrTheUsersClick) {
  LoopbackServer server;
  // As after many failures: the next attempt by itself is a minute away.
  const auto page = [&](const std::string& path) {
    platform::GCharPtr escaped(g_uri_escape_string(server.url(path).c_str(), nullptr, FALSE));
    return std::string("connection.html?cause=unreachable&attempts=9&address=") + escaped.get();
  };
  start(page("/after-network"));
  ASSERT_TRUE(run_until([&] { return !page_text().empty(); }, 5s));
  g_signal_emit_by_name(g_network_monitor_get_default(), "network-changed", TRUE);
  EXPECT_TRUE(run_until([&] { return server.received("/after-network"); }, 10s));

  app_.reset();
  start(page("/after-click"));
  ASSERT_TRUE(run_until([&] { return !page_text().empty(); }, 5s));
  ASSERT_TRUE(run_script(view(), "document.getElementById('retry').click(); return true;").ok);
  EXPECT_TRUE(run_until([&] { return server.received("/after-click"); }, 10s));
}

TEST_F(Connection, AnHttpErrorIsTheServersOwnPage) {
  LoopbackServer server;
  server.add_missing("/absent", "<title>absent</title><p>page du serveur</p>");
  ScopedEnv server_url("KELVANTO_SERVER_URL", server.url("/absent"));
  start("index.html");
  ASSERT_TRUE(wait_for_page(*app_, server.url("/absent")));
  run_for(1s);
  EXPECT_EQ(shown(), server.url("/absent"));
  EXPECT_EQ(text_of(run_script(view(), "return document.body.innerText;")), "page du serveur");
}

TEST_F(Connection, TheConnectionPagesCommandIsTheProgramsOwnNotTheServers) {
  LoopbackServer server;
  ScopedEnv server_url("KELVANTO_SERVER_URL", server.url("/editeur"));
  start("index.html");
  ASSERT_TRUE(wait_for_page(*app_, server.url("/editeur")));
  ASSERT_TRUE(run_until([&] { return app_->window("main")->server_origin().has_value(); }));
  EXPECT_TRUE(invoke(view(), "'get_server_url'").ok);  // a trusted server
  for (const std::string command : {"describe_server_url", "save_server_url"}) {
    const auto refused = invoke(view(), js(command), "{url: 'https://ailleurs.example'}");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.value.find("Command " + command + " not allowed by ACL"), std::string::npos) << refused.value;
  }
  EXPECT_FALSE(std::filesystem::exists(home_dir_.file(".config/kelvanto-celdor/config.json")));
}

TEST_F(Connection, AnAddressSavedFromThePageIsWrittenAndTheWindowGoesThereTrustingIt) {
  ScopedEnv no_variable("KELVANTO_SERVER_URL", std::nullopt);
  const std::string config = home_dir_.file(".config/kelvanto-celdor/config.json");
  home_dir_.write(".config/kelvanto-celdor/config.json", R"({"theme": "sombre", "server_url": "http://127.0.0.1:)" +
                                                             std::to_string(LoopbackServer::closed_port()) + R"(/"})");
  start("index.html");
  ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 5s)) << shown();
  ASSERT_FALSE(page_text().empty());
  const auto save = [&](const std::string& url) {
    return run_script(
        view(),
        "document.getElementById('url').value = " + js(url) + "; document.getElementById('save').click(); return true;",
        1s);
  };
  const auto save_error = [&] {
    return text_of(run_script(view(), "return document.getElementById('save-error').textContent;", 1s));
  };

  // Refused in French, and the file as it was.
  const std::string before = read_file(config);
  ASSERT_TRUE(save("serveur.example").ok);
  EXPECT_TRUE(run_until([&] { return !save_error().empty(); }, 5s));
  EXPECT_EQ(save_error(),
            "Adresse non valide : serveur.example (une adresse complète en http:// ou https:// est attendue)");
  EXPECT_EQ(read_file(config), before);
  // The file's address is the one in force: no word of the variable.
  EXPECT_EQ(text_of(run_script(view(), "return String(document.getElementById('variable-wins').hidden);", 1s)), "true");

  LoopbackServer server;
  save(server.url("/nouveau"));
  ASSERT_TRUE(run_until([&] { return server.received("/nouveau"); }, 10s));
  ASSERT_TRUE(wait_for_page(*app_, server.url("/nouveau")));
  EXPECT_EQ(read_file(config),
            "{\n  \"theme\": \"sombre\",\n  \"server_url\": \"" + server.url("/nouveau") + "\"\n}\n");
  // Chosen again by the start page, as at start-up: the new server is the trusted one.
  ASSERT_TRUE(
      run_until([&] { return app_->window("main")->server_origin() == platform::web_origin(server.url("/")); }));
  EXPECT_EQ(text_of(invoke(view(), "'get_server_url'")), server.url("/nouveau"));
}

TEST_F(Connection, WhenTheVariableIsSetThePageSaysItWins) {
  ScopedEnv server_url("KELVANTO_SERVER_URL",
                       "http://127.0.0.1:" + std::to_string(LoopbackServer::closed_port()) + "/");
  start("index.html");
  ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 5s)) << shown();
  ASSERT_FALSE(page_text().empty());
  const std::string text = text_of(run_script(view(), "return document.getElementById('change').innerText;", 1s));
  EXPECT_NE(text.find("La variable d'environnement KELVANTO_SERVER_URL est définie : elle l'emporte sur le fichier"),
            std::string::npos)
      << text;
}

// Retries ask the server from the program: the page is not loaded again, and the field the user
// is typing in keeps its focus, its text and its selection, even when the server comes back.
TEST_F(Connection, RetriesLeaveTheFieldTheUserIsTypingInAsItIs) {
  const unsigned port = LoopbackServer::closed_port();
  ASSERT_NE(port, 0u);
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/editeur";
  ScopedEnv server_url("KELVANTO_SERVER_URL", address);
  start("index.html");
  ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 5s)) << shown();
  ASSERT_FALSE(page_text().empty());
  const std::string page = shown();
  ASSERT_TRUE(run_script(view(), "const f = document.getElementById('url'); f.focus(); f.select(); return true;").ok);
  for (const guint key : {GDK_KEY_n, GDK_KEY_o, GDK_KEY_u, GDK_KEY_v, GDK_KEY_e, GDK_KEY_a, GDK_KEY_u})
    press_key(GTK_WIDGET(view()), key);
  const auto field = [&] {
    const auto state = run_script(view(),
                                  "const f = document.getElementById('url');"
                                  "return [document.activeElement.id, f.value, f.selectionStart, f.selectionEnd];",
                                  1s);
    return state.ok ? state.value : std::string();
  };
  ASSERT_TRUE(run_until([&] { return field() == R"(["url","nouveau",7,7])"; }, 5s)) << field();
  ASSERT_TRUE(run_script(view(), "document.getElementById('url').setSelectionRange(2, 5); return true;").ok);

  const int before = attempts_made();
  ASSERT_TRUE(run_until([&] { return attempts_made() >= before + 2; }, 30s)) << attempts_made();
  EXPECT_EQ(shown(), page);
  EXPECT_EQ(field(), R"(["url","nouveau",2,5])");

  // The server answers again while the user types: the page stays theirs and says so.
  LoopbackServer server(port);
  ASSERT_TRUE(run_until([&] { return server.received("/editeur"); }, 40s));
  ASSERT_TRUE(run_until(
      [&] {
        return text_of(run_script(view(), "return document.getElementById('status').textContent;", 1s))
            .starts_with("Le serveur répond de nouveau");
      },
      5s));
  EXPECT_EQ(shown(), page);
  EXPECT_EQ(field(), R"(["url","nouveau",2,5])");
}

// With KELVANTO_SERVER_URL set, the address saved from the page is written but would not be used:
// the page says so, stays as it is, and offers that address for this session.
TEST_F(Connection, SavingWhileTheVariableWinsSaysSoAndOffersTheAddressForThisSession) {
  const std::string configured = "http://127.0.0.1:" + std::to_string(LoopbackServer::closed_port()) + "/";
  ScopedEnv server_url("KELVANTO_SERVER_URL", configured);
  start("index.html");
  ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 5s)) << shown();
  ASSERT_FALSE(page_text().empty());
  const std::string page = shown();
  LoopbackServer server;
  const std::string typed = server.url("/pour-la-session");
  ASSERT_TRUE(run_script(view(), "const f = document.getElementById('url'); f.value = " + js(typed) +
                                     "; f.dispatchEvent(new Event('input')); document.getElementById('save').click();"
                                     "return true;")
                  .ok);
  const auto note = [&] {
    return text_of(run_script(view(),
                              "const note = document.getElementById('saved-but-variable-wins');"
                              "return note.hidden ? '' : note.innerText;",
                              1s));
  };
  ASSERT_TRUE(run_until([&] { return !note().empty(); }, 5s));
  const std::string config = home_dir_.file(".config/kelvanto-celdor/config.json");
  EXPECT_NE(note().find("Adresse enregistrée dans " + config), std::string::npos) << note();
  EXPECT_NE(note().find("KELVANTO_SERVER_URL (" + configured + ") l'emporte sur le fichier"), std::string::npos)
      << note();
  EXPECT_NE(note().find("Se connecter à cette adresse pour cette session"), std::string::npos) << note();
  EXPECT_EQ(read_file(config), "{\n  \"server_url\": \"" + typed + "\"\n}\n");
  run_for(1s);  // no reconnection to the variable's address, nor to the typed one
  EXPECT_EQ(shown(), page);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(text_of(run_script(view(), "return document.getElementById('url').value;", 1s)), typed);

  ASSERT_TRUE(run_script(view(), "document.getElementById('use-for-run').click(); return true;").ok);
  ASSERT_TRUE(wait_for_page(*app_, typed));
  ASSERT_TRUE(run_until([&] { return app_->window("main")->server_origin() == platform::web_origin(typed); }));
  EXPECT_EQ(text_of(invoke(view(), "'get_server_url'")), typed);
  set_server_url_for_this_run("");
}

TEST_F(Connection, AKilledPageComesBackAndASecondDeathSoonAfterIsShown) {
  LoopbackServer server;
  ScopedEnv server_url("KELVANTO_SERVER_URL", server.url("/editeur"));
  start("index.html");
  ASSERT_TRUE(wait_for_page(*app_, server.url("/editeur")));
  const auto requests = [&] { return std::ranges::count(server.requests(), std::string("/editeur")); };
  ASSERT_EQ(requests(), 1);

  // Killed as the kernel would: loaded again, and its calls work.
  const auto killed = web_processes();
  ASSERT_FALSE(killed.empty());
  for (const pid_t process : killed) ASSERT_EQ(::kill(process, SIGKILL), 0);
  ASSERT_TRUE(run_until([&] { return requests() == 2; }, 10s));
  // What the page held and had not saved went with it: the window says so.
  EXPECT_TRUE(run_until([&] { return notice().text() == platform::kReloadedAfterCrashNotice; }, 5s)) << notice().text();
  ASSERT_TRUE(wait_for_page(*app_, server.url("/editeur")));
  auto answer = run_script(view(), "return await celdor.invoke('get_server_url');", 10s);
  EXPECT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(text_of(answer), server.url("/editeur"));

  // Again within half a minute: the page says so and waits for the user.
  webkit_web_view_terminate_web_process(view());
  ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 5s)) << shown();
  EXPECT_NE(shown().find("cause=crash"), std::string::npos);
  // Nothing about the address to change there: no form.
  std::string form;
  ASSERT_TRUE(run_until(
      [&] {
        form = text_of(run_script(
            view(), "return document.readyState === 'complete' ? String(document.getElementById('change')) : '';", 1s));
        return !form.empty();
      },
      5s));
  EXPECT_EQ(form, "null");
  std::string text;
  EXPECT_TRUE(run_until(
      [&] {
        text = text_of(run_script(view(), "return document.body.innerText;", 1s));
        return text.find("Recharger") != std::string::npos;
      },
      5s))
      << text;
  for (const char* absent : {"Enregistrer", "Adresse du serveur", "Nouvelle tentative"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
  run_for(3s);
  EXPECT_TRUE(shows_connection_page());
  EXPECT_EQ(requests(), 2);
}

TEST_F(Connection, APageThatStopsAnsweringGetsABarToWaitOrReload) {
  LoopbackServer server;
  // Stuck the first time only: the cookie outlives the web process.
  server.add_page("/bloquee", R"(<title>bloquée</title><script>
    if (!document.cookie.includes("bloquee=1")) {
      document.cookie = "bloquee=1";
      setTimeout(() => { for (;;) {} }, 200);
    }
  </script>)");
  start(server.url("/bloquee"));
  GtkWidget* window = GTK_WIDGET(app_->window("main")->gtk_window());
  const auto buttons = [&] {
    std::map<std::string, GtkButton*> found;
    find_buttons(window, found);
    return found;
  };
  ASSERT_TRUE(wait_for_page(*app_, server.url("/bloquee")));
  run_for(1s);
  // The engine notices a stuck page when it sends it something, as the user's click.
  click_page(view());
  run_for(std::chrono::seconds(5));
  EXPECT_EQ(buttons().count(platform::kUnresponsiveWait), 0u);  // not before ten seconds
  ASSERT_TRUE(run_until([&] { return buttons().count(platform::kUnresponsiveWait) == 1; }, 30s));
  EXPECT_EQ(buttons().count(platform::kUnresponsiveReload), 1u);

  // Waiting hides it; the page still does not answer, so it comes back.
  gtk_button_clicked(buttons().at(platform::kUnresponsiveWait));
  EXPECT_EQ(buttons().count(platform::kUnresponsiveWait), 0u);
  ASSERT_TRUE(run_until([&] { return buttons().count(platform::kUnresponsiveWait) == 1; }, 20s));

  // Reloading ends the stuck process and loads the page anew, which answers this time.
  gtk_button_clicked(buttons().at(platform::kUnresponsiveReload));
  ASSERT_TRUE(run_until([&] { return std::ranges::count(server.requests(), std::string("/bloquee")) == 2; }, 10s));
  ASSERT_TRUE(wait_for_page(*app_, server.url("/bloquee")));
  EXPECT_EQ(text_of(run_script(view(), "return document.title;", 5s)), "bloquée");
  EXPECT_TRUE(buttons().empty());
  EXPECT_FALSE(shows_connection_page());
}

// The engine learns that a page is stuck only from some of the user's input (a key, a scroll):
// the bar comes after clicks alone, or with no input at all.
TEST_F(Connection, AStuckPageGetsItsBarWithClicksOnlyOrNoInputAtAll) {
  LoopbackServer server;
  server.add_page("/bloquee", R"(<title>bloquée</title><script>setTimeout(() => { for (;;) {} }, 300);</script>)");
  struct Case {
    const char* name;
    bool clicks;
  };
  for (const Case& with : {Case{"clicks only", true}, Case{"no input", false}}) {
    SCOPED_TRACE(with.name);
    start(server.url("/bloquee"));
    ASSERT_TRUE(wait_for_page(*app_, server.url("/bloquee")));
    platform::Window& window = *app_->window("main");
    {
      // A bar of the test's own beside the program's, sooner than ten seconds.
      platform::UnresponsiveBar bar(
          window.overlay(), view(), [] {}, 3s);
      EXPECT_TRUE(run_until(
          [&] {
            if (with.clicks) click_page(view());
            run_for(300ms);
            return bar.shown();
          },
          40s));
    }
    if (!with.clicks) {
      // And the program's own, after its ten seconds.
      const auto waits = [&] {
        std::map<std::string, GtkButton*> found;
        find_buttons(GTK_WIDGET(window.gtk_window()), found);
        return found.count(platform::kUnresponsiveWait);
      };
      EXPECT_TRUE(run_until([&] { return waits() == 1; }, 40s));
    }
    // Stuck, it would never end by itself.
    for (const pid_t process : web_processes()) ::kill(process, SIGKILL);
    app_.reset();
  }
}

TEST_F(Connection, ACertificateTheSystemDoesNotTrustIsNeverPassedOver) {
  TempDir folder;
  SelfSignedServer server(folder);
  ScopedEnv server_url("KELVANTO_SERVER_URL", server.url("/editeur"));
  start("index.html");
  ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 10s)) << shown();
  const std::string text = page_text();
  EXPECT_NE(text.find("Certificat non valide"), std::string::npos) << text;
  EXPECT_NE(text.find("reconnu par le système"), std::string::npos) << text;
  // The attempts that follow meet the same certificate: no page of that server is ever shown.
  ASSERT_TRUE(run_until([&] { return attempts_made() >= 1; }, 15s)) << shown();
  EXPECT_TRUE(shows_connection_page());
  EXPECT_TRUE(server.pages_asked().empty());
}

}  // namespace
}  // namespace celdor::test
