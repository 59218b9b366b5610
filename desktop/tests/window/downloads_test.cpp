/*
 * Drives an application window through downloads from a loopback server and checks the save
 * chooser, the notices, the questions asked before leaving and what lands on disk. A test opens
 * kPage with a query that sets what a click does, clicks, answers the dialogs, then waits for the
 * notice or dialog that marks the outcome before it looks at the folders. Waits go through
 * run_until and run_for, which keep the main loop turning. HeldLane and AtFinish stretch the
 * moment between the engine's finish and the file's arrival, so that a test can look inside it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>

#include "platform/core/gobject_ptr.hpp"
#include "platform/downloads/downloads.hpp"
#include "platform/window/close_guard.hpp"
#include "private_disk.hpp"
#include "support/choosers.hpp"
#include "support/harness.hpp"
#include "support/session_bus.hpp"

namespace celdor::test {
namespace {

namespace fs = std::filesystem;

// A page that starts a download of the kind its query names (?kind=) when the user clicks in it,
// or at once, with no click (?auto); with ?dirty it has unsaved work, and says so before it is left.
constexpr const char* kPage = R"(<!DOCTYPE html><title>downloads</title><body style="height: 100vh"><script>
  const query = new URLSearchParams(location.search);
  const anchor = (href, name) => {
    const link = document.createElement("a");
    link.href = href;
    if (name !== undefined) link.download = name;
    document.body.append(link);
    link.click();
  };
  const start = () => {
    const kind = query.get("kind");
    if (kind === "attachment") location.href = "/report";
    if (kind === "unshowable") anchor("/archive.bin");
    if (kind === "anchor") anchor("/data.csv", "");
    if (kind === "link") anchor("/report");
    if (kind === "page") anchor("/other");
    if (kind === "named") anchor("/named");
    if (kind === "blob") anchor(URL.createObjectURL(new Blob(["contenu du blob"], {type: "text/csv"})), "export.csv");
    if (kind === "data") anchor("data:text/plain,contenu%20data", "note.txt");
    if (kind === "unfinished") location.href = "/unfinished";
    if (kind === "big") location.href = "/big.bin";
    if (kind === "frame") {
      const frame = document.createElement("iframe");
      frame.src = query.get("src");
      document.body.append(frame);
    }
  };
  if (query.has("dirty"))
    addEventListener("beforeunload", (event) => { event.preventDefault(); event.returnValue = ""; });
  if (query.has("auto")) start(); else addEventListener("click", start);
</script>)";

// Holds what the steps of a test share: the server, the folder the user saves to, a private data
// folder and the application. SetUp builds no application, because the query differs from test to
// test: a test calls open() first, and the helpers that reach the window need app_ set. Members
// are destroyed in reverse order, so app_ goes first, while the server, the folders and the
// environment variable are still there.
class Downloads : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.add_file("/report", "a;b\n1;2\n", "text/csv", "rapport.csv");
    // The length is given because the bytes contain a NUL: without it the string would end after
    // four bytes instead of six, and the comparison of contents would not cover what follows the
    // NUL.
    server_.add_file("/archive.bin", std::string("PK\x03\x04\0\xff", 6), "application/octet-stream");
    server_.add_file("/data.csv", "c;d\n3;4\n", "text/csv");
    server_.add_page("/page", kPage);
    server_.add_page("/other", "<!DOCTYPE html><title>other</title>");
    // A baseline to compare with, since the home folder need not be empty when a test starts.
    home_before_ = entries(home_);
  }

  // Starts an application on kPage with this query. The new one is built before the assignment
  // destroys the old one, so tests that open several in a loop reset app_ first. A failed ASSERT
  // here leaves only this helper, not the test that called it.
  void open(const std::string& query) {
    app_ = build_app(test_context({}, server_.url("/page?" + query)));
    ASSERT_TRUE(wait_for_page(*app_, server_.url("/page")));
  }
  WebKitWebView* view() { return main_view(*app_); }
  // Clicks in the page, chooses `file` (which exists) in the save chooser and confirms replacing it.
  bool start_replacing(const std::string& file) {
    // The answer to the replace question is armed before the response that brings the question up.
    // True means the question was seen and answered, not that the download has ended; false means
    // no chooser came, the file could not be selected, or no question appeared within five
    // seconds.
    click_page(view());
    GtkFileChooser* chooser = wait_for_chooser();
    if (!chooser || !select(chooser, file)) return false;
    auto confirmed = answer_question_when_shown(chooser, GTK_RESPONSE_ACCEPT);
    respond(chooser, GTK_RESPONSE_ACCEPT);
    return run_until([&] { return confirmed->seen; }, 5s);
  }
  std::string notice() { return app_->window("main")->notice().text(); }
  // As the window knows it: a script sent while the page is being replaced may never be answered.
  std::string title() {
    // The engine gives null when the page has no title, and a std::string cannot be built from
    // null.
    const char* title = webkit_web_view_get_title(view());
    return title ? title : "";
  }

  // Names only, one level deep, in a set because a directory is read in no particular order. Names
  // that start with a dot are included, so a private download folder left behind makes an equality
  // check fail. A folder that does not exist throws.
  static std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
  // Nothing appeared in the home folder (the engine's default place).
  void expect_home_untouched() { EXPECT_EQ(entries(home_), home_before_); }

  const std::string home_ = g_get_home_dir();
  // Taken again by a test that puts something in the home folder itself.
  std::set<std::string> home_before_;
  // Declared before data_, whose initializer asks it for a path.
  TempDir data_dir_;
  ScopedEnv data_{"XDG_DATA_HOME", data_dir_.file("data")};
  TempDir chosen_;
  LoopbackServer server_;
  std::unique_ptr<platform::Application> app_;
};

// One application per kind. The cases cover a file the server names, one the engine cannot show,
// an anchor with a download attribute, and two whose bytes come from the page itself and never
// from the server.
TEST_F(Downloads, EachKindAsksWhereAndLandsWholeThere) {
  struct Case {
    std::string kind, suggested, content;
  };
  // clang-format off
  const Case cases[] = {
      {"attachment", "rapport.csv", "a;b\n1;2\n"},
      {"unshowable", "archive.bin", std::string("PK\x03\x04\0\xff", 6)},
      {"anchor", "data.csv", "c;d\n3;4\n"},
      {"blob", "export.csv", "contenu du blob"},
      {"data", "note.txt", "contenu data"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    open("kind=" + c.kind);
    click_page(view());
    GtkFileChooser* chooser = wait_for_chooser();
    ASSERT_NE(chooser, nullptr);
    char* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(name, c.suggested.c_str());
    g_free(name);
    // Differs on purpose from the suggested name, for example "anchor-data.csv" for "data.csv", so
    // the file can only land there if the user's choice is followed rather than the suggestion.
    const std::string target = chosen_.file(c.kind + "-" + c.suggested);
    ASSERT_TRUE(select(chooser, target));
    respond(chooser, GTK_RESPONSE_ACCEPT);
    // The notice is what says the file is in place; reading the target any earlier could find
    // nothing.
    ASSERT_TRUE(run_until([&] { return notice() == "Téléchargement enregistré : " + target; })) << notice();
    EXPECT_EQ(read_file(target), c.content);
    // Equality with a single name also proves that no temporary file or folder stayed beside the
    // target.
    EXPECT_EQ(entries(chosen_.path()), std::set<std::string>{fs::path(target).filename().string()});
    // The next case compares the whole folder again, so it has to start empty.
    fs::remove(target);
    expect_home_untouched();
    app_.reset();
  }
}

// With ?auto the page calls start() while its script runs, before any click. The notice keeps the
// name for a file that has its own address on the server, but uses a general wording for a blob or
// a data URL, even though the page proposed "export.csv" or "note.txt".
TEST_F(Downloads, NoneStartsWithoutTheUsersClick) {
  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      {"attachment", "rapport.csv"}, {"unshowable", "archive.bin"}, {"anchor", "data.csv"},
      {"blob", platform::kFileMadeByPage}, {"data", platform::kFileMadeByPage},
  };
  // clang-format on
  for (const auto& [kind, name] : cases) {
    SCOPED_TRACE(kind);
    open("auto&kind=" + kind);
    const std::string blocked = "Téléchargement bloqué : " + name + " — " + platform::kBlockedNoClick;
    ASSERT_TRUE(run_until([&] { return notice() == blocked; }, 5s)) << notice();
    EXPECT_TRUE(shown_choosers().empty());
    expect_home_untouched();
    app_.reset();
  }
}

// An origin includes the port, so the same server reached through its second port counts as
// another site. The click is a real one in the outer page, which then adds the frame: the refusal
// is due to where the download comes from, not to a missing click.
TEST_F(Downloads, AFrameOfAnotherOriginCannotDownloadEvenAfterAClick) {
  open("kind=frame&src=" + server_.second_port_url("/report"));
  click_page(view());
  ASSERT_TRUE(run_until([&] { return notice().starts_with("Téléchargement bloqué : rapport.csv — "); }, 5s))
      << notice();
  // Leaves time for a chooser that would come late, so that finding none means something.
  run_for(500ms);
  EXPECT_TRUE(shown_choosers().empty());
  expect_home_untouched();
}

// With kind=none the click starts nothing by itself: it only counts as the user's gesture, and the
// script then makes the fifty downloads from "x0" to "x49". One of them gets the chooser and the
// rest must be refused without queueing further choosers behind it.
TEST_F(Downloads, FiftyAfterOneClickGetOneChooserAndACancelWritesNothing) {
  open("kind=none");
  click_page(view());
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(run_script(view(), "anchor(URL.createObjectURL(new Blob(['x" + std::to_string(i) +
                                       "'])), 'many.txt'); return true;")
                    .ok);
    // Turns the main loop between two downloads, so they reach the program one by one; the fifty
    // spread over at least a second.
    run_for(20ms);
  }
  ASSERT_NE(wait_for_chooser(), nullptr);
  run_for(500ms);
  ASSERT_EQ(shown_choosers().size(), 1u);
  // The chooser is still open here, so this notice is about the refused downloads. The cancel
  // below then puts its own notice in its place.
  EXPECT_TRUE(notice().starts_with(platform::kDownloadBlocked)) << notice();
  respond(shown_choosers().front(), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(run_until([&] { return notice() == "Téléchargement annulé : many.txt"; }, 5s)) << notice();
  EXPECT_TRUE(shown_choosers().empty());
  EXPECT_TRUE(entries(chosen_.path()).empty());
  expect_home_untouched();
}

// Goes through the replace question twice on one chooser, first declined, then accepted, and
// checks the old content at each step before the final yes. The old file has to stay whole even
// though the download's bytes may have arrived long before.
TEST_F(Downloads, WhatIsAlreadyThereStaysUntilTheUserSaysToReplaceIt) {
  const std::string file = chosen_.file("rapport.csv");
  chosen_.write("rapport.csv", "ancien");
  // Bystanders in the same folder: a directory, and a link that points at the very file to be
  // replaced. Replacing the file must leave both as they are, with the link still naming the same
  // path.
  fs::create_directory(chosen_.file("dossier"));
  fs::create_symlink(file, chosen_.file("lien.csv"));
  open("kind=attachment");
  click_page(view());
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(select(chooser, file));
  run_for(500ms);  // the download is under way meanwhile
  EXPECT_EQ(read_file(file), "ancien");

  // Declined: the chooser stays, the file too.
  auto declined = answer_question_when_shown(chooser, GTK_RESPONSE_CANCEL);
  respond(chooser, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(run_until([&] { return declined->seen; }, 5s));
  run_for(200ms);
  EXPECT_EQ(read_file(file), "ancien");
  // Declining the replacement is not a cancel: the same chooser must still be there for the second
  // try.
  ASSERT_EQ(shown_choosers().size(), 1u);

  auto confirmed = answer_question_when_shown(chooser, GTK_RESPONSE_ACCEPT);
  respond(chooser, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(run_until([&] { return confirmed->seen; }, 5s));
  ASSERT_TRUE(run_until([&] { return notice() == "Téléchargement enregistré : " + file; })) << notice();
  EXPECT_EQ(read_file(file), "a;b\n1;2\n");
  // Exactly the three names from the start, so whatever the download used while under way is gone
  // too.
  EXPECT_EQ(entries(chosen_.path()), (std::set<std::string>{"dossier", "lien.csv", "rapport.csv"}));
  EXPECT_TRUE(fs::is_directory(chosen_.file("dossier")));
  EXPECT_EQ(fs::read_symlink(chosen_.file("lien.csv")), file);
  expect_home_untouched();
}

// Nothing is chosen here: the suggested name alone matches something already in the home folder. A
// download that wrote to that name before the user answered would disturb the folder or, in the
// second round, write through the link into cible.csv, which is why that file is read at the end.
TEST_F(Downloads, ANameTakenByAFolderOrALinkIsLeftAsItIs) {
  // Where the chooser starts, the server's name for the file is already taken.
  const std::string taken = home_ + "/rapport.csv";
  const std::string target = chosen_.file("cible.csv");
  chosen_.write("cible.csv", "cible");
  for (const bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "folder" : "link");
    if (folder) {
      fs::create_directory(taken);
      std::ofstream(taken + "/dedans.txt") << "dedans";
    } else {
      fs::create_symlink(target, taken);
    }
    // Taken after the folder or link was made; against the baseline from SetUp the check below
    // would count the test's own entry as a change.
    home_before_ = entries(home_);
    open("kind=attachment");
    click_page(view());
    GtkFileChooser* chooser = wait_for_chooser();
    ASSERT_NE(chooser, nullptr);
    char* name = gtk_file_chooser_get_current_name(chooser);
    // The server's name is offered as it is, with no number added, although it is taken.
    EXPECT_STREQ(name, "rapport.csv");
    g_free(name);
    run_for(500ms);  // the download goes on meanwhile
    respond(chooser, GTK_RESPONSE_CANCEL);
    run_for(500ms);
    expect_home_untouched();
    if (folder) {
      EXPECT_EQ(entries(taken), std::set<std::string>{"dedans.txt"});
      // Cleared so the second round can put a link under the same name. The folder holds a file
      // and needs remove_all, while remove() on a link takes away the link and not its target.
      fs::remove_all(taken);
    } else {
      EXPECT_EQ(fs::read_symlink(taken), target);
      fs::remove(taken);
    }
    EXPECT_EQ(read_file(target), "cible");
    app_.reset();
  }
}

// The server sends the start of a file and then nothing, which holds the download open until the
// connections are dropped. Replacing was already confirmed by then, so the old file may only go
// once the new one is whole.
TEST_F(Downloads, AServerThatStopsHalfWayLeavesNothingAndTheFileAsItWas) {
  server_.add_unfinished_file("/unfinished", "partiel.bin");
  const std::string file = chosen_.file("partiel.bin");
  chosen_.write("partiel.bin", "ancien");
  open("kind=unfinished");
  ASSERT_TRUE(start_replacing(file));
  run_for(500ms);  // the first kilobyte is written, beside the file
  // The old file and one entry for the download under way. This shows that the partial bytes are
  // kept apart from the chosen file, and that the later check for a single name really follows a
  // removal.
  EXPECT_EQ(entries(chosen_.path()).size(), 2u);
  server_.drop_connections();
  // Only the start is compared, as the reason after the colon is not the test's concern.
  ASSERT_TRUE(run_until([&] { return notice().starts_with("Le téléchargement de partiel.bin a échoué : "); }))
      << notice();
  EXPECT_EQ(read_file(file), "ancien");
  EXPECT_EQ(entries(chosen_.path()), std::set<std::string>{"partiel.bin"});
  expect_home_untouched();
}

TEST_F(Downloads, AFullDiskLeavesNothingAndTheFileAsItWas) {
  auto disk = PrivateDisk::mount("size=256k");
  // Mounting can be refused where the tests run; that says nothing about downloads, so the test is
  // skipped rather than failed.
  if (!disk) GTEST_SKIP() << "no private tmpfs: " << disk.error();
  // 1 << 20 is 1048576 bytes, four times the 262144 the disk holds, so writing has to fail part of
  // the way through whatever the disk's own overhead.
  server_.add_file("/big.bin", std::string(std::size_t{1} << 20, 'b'), "application/octet-stream", "gros.bin");
  const std::string file = (*disk)->outside("gros.bin");
  write_file(file, "ancien");
  open("kind=big");
  ASSERT_TRUE(start_replacing(file));
  ASSERT_TRUE(run_until([&] { return notice().starts_with("Le téléchargement de gros.bin a échoué : "); })) << notice();
  EXPECT_EQ(read_file(file), "ancien");
  EXPECT_EQ(entries((*disk)->outside()), std::set<std::string>{"gros.bin"});
  expect_home_untouched();
}

// The visible progress bars under `widget`.
void find_progress_bars(GtkWidget* widget, std::vector<GtkProgressBar*>& found) {
  // Stops at a hidden widget without going below it, so a bar that is itself visible but sits in a
  // hidden box does not count. Matches are appended to `found`, which is not cleared first.
  // gtk_container_forall also visits a container's internal children.
  if (!gtk_widget_get_visible(widget)) return;
  if (GTK_IS_PROGRESS_BAR(widget)) found.push_back(GTK_PROGRESS_BAR(widget));
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(
        GTK_CONTAINER(widget),
        +[](GtkWidget* child, gpointer out) {
          // A GTK callback is a plain function pointer, so the lambda captures nothing and the
          // vector travels through the user data.
          find_progress_bars(child, *static_cast<std::vector<GtkProgressBar*>*>(out));
        },
        &found);
}

// The first visible widget of `type` under `widget`.
GtkWidget* find_widget(GtkWidget* widget, GType type) {
  // Searches depth first, testing a widget before its children and skipping hidden branches.
  // Subtypes of `type` match as well.
  if (!gtk_widget_get_visible(widget)) return nullptr;
  if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* child = children; child && !found; child = child->next)
    found = find_widget(GTK_WIDGET(child->data), type);
  // The list belongs to the caller but the widgets in it do not, so only the list is freed. The
  // loop ends on the first match instead of returning, so this line is reached either way.
  g_list_free(children);
  return found;
}

// `make screenshot` takes the download bar through this file's tests: CELDOR_SCREENSHOT names the
// picture of `window` to write.
void save_screenshot_if_asked(GtkWindow* window) {
  // Unset in an ordinary run, where the function then does nothing and costs no waiting.
  const char* path = g_getenv("CELDOR_SCREENSHOT");
  if (!path) return;
  run_for(500ms);  // drawn
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  const platform::GObjectPtr<GdkPixbuf> shot(
      gdk_pixbuf_get_from_window(surface, 0, 0, gdk_window_get_width(surface), gdk_window_get_height(surface)));
  // The two null pointers differ in meaning: the first declines an error report, the second ends
  // the list of PNG options, which the call needs.
  ASSERT_TRUE(shot && gdk_pixbuf_save(shot.get(), path, "png", nullptr, nullptr)) << path;
}

// The texts of the labels in the column that holds `bar`: the name, then the progress.
std::vector<std::string> labels_beside(GtkProgressBar* bar) {
  // Keeps the order of the children in their container, which is what lets callers take the last
  // text as the progress.
  std::vector<std::string> texts;
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(GTK_WIDGET(bar))));
  for (GList* child = children; child; child = child->next)
    if (GTK_IS_LABEL(child->data)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(child->data)));
  g_list_free(children);
  return texts;
}

// The download never finishes, so the bar can be watched through its states: absent at first, then
// with sizes, then waiting for the server, and finally gone after a cancel from its own button.
TEST_F(Downloads, ALongDownloadShowsItsProgressAndCanBeCancelledThere) {
  server_.add_unfinished_file("/unfinished", "partiel.bin");
  const std::string file = chosen_.file("partiel.bin");
  open("kind=unfinished");
  click_page(view());
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(select(chooser, file));
  respond(chooser, GTK_RESPONSE_ACCEPT);
  const auto bars = [&] {
    std::vector<GtkProgressBar*> found;
    find_progress_bars(GTK_WIDGET(app_->window("main")->gtk_window()), found);
    return found;
  };
  run_for(500ms);
  EXPECT_TRUE(bars().empty());  // not for the first second
  ASSERT_TRUE(run_until([&] { return bars().size() == 1; }, 5s));
  // Kept across the waits below, so the test counts on the same widget being updated rather than
  // replaced.
  GtkProgressBar* bar = bars().front();
  // One kilobyte has come out of an announced megabyte: 1024 / 1048576 is about 0.001, or 0.1 %,
  // which shows as 0 %. The decimal comma and the no-break spaces follow French usage and must
  // match exactly.
  const std::vector<std::string> first{"partiel.bin", "1,0\u00a0ko sur 1,0\u00a0Mo — 0\u00a0%"};
  ASSERT_TRUE(run_until([&] { return labels_beside(bar) == first; }, 5s)) << labels_beside(bar).back();
  EXPECT_NEAR(gtk_progress_bar_get_fraction(bar), 1024.0 / 1048576, 0.01);
  // With no byte for a while, it says so.
  ASSERT_TRUE(run_until([&] { return labels_beside(bar).back().ends_with(" — en attente du serveur…"); }, 15s))
      << labels_beside(bar).back();
  save_screenshot_if_asked(app_->window("main")->gtk_window());
  // Its button cancels the download: nothing is left, and the window says it was cancelled.
  GtkWidget* box = gtk_widget_get_parent(gtk_widget_get_parent(GTK_WIDGET(bar)));
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  // The button is found by its place, as the last child of the box around the column of labels.
  // Moving it breaks this lookup, which the type check below then reports.
  GtkWidget* cancel = GTK_WIDGET(g_list_last(children)->data);
  g_list_free(children);
  ASSERT_TRUE(GTK_IS_BUTTON(cancel));
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(cancel)), "Annuler");
  gtk_button_clicked(GTK_BUTTON(cancel));
  // From here on the bar may have been destroyed, so the test searches the window again and no
  // longer touches `bar`.
  ASSERT_TRUE(run_until([&] { return bars().empty(); }, 5s));
  run_for(300ms);
  EXPECT_EQ(notice(), "Téléchargement annulé : partiel.bin");
  EXPECT_TRUE(entries(chosen_.path()).empty());
}

// What a click on each kind of link does in a page with or without unsaved work: a link whose
// answer is a file to save never asks to leave, and its download goes on; only a page that
// replaces this one asks, in words about the page.
TEST_F(Downloads, OnlyLeavingThePageAsksAndADownloadNeverDoes) {
  // `asks` goes with the one case where unsaved work meets a page that really replaces this one;
  // the other five differ from it in the kind of link or in having nothing to lose.
  struct Case {
    std::string kind;
    bool dirty;
    std::string saved_as;  // empty: no download
    bool asks;
  };
  // clang-format off
  const Case cases[] = {
      {"link",   false, "rapport.csv", false},
      {"link",   true,  "rapport.csv", false},
      {"anchor", false, "data.csv",    false},
      {"anchor", true,  "data.csv",    false},
      {"page",   false, "",            false},
      {"page",   true,  "",            true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind + (c.dirty ? " dirty" : " clean"));
    open("kind=" + c.kind + (c.dirty ? "&dirty" : ""));
    click_page(view());
    if (!c.saved_as.empty()) {
      GtkFileChooser* chooser = wait_for_chooser();
      ASSERT_NE(chooser, nullptr);
      // Checked with the chooser open and again once the file is saved, because the question about
      // leaving could come at either moment.
      EXPECT_TRUE(shown_message_boxes().empty());
      const std::string target = chosen_.file(c.saved_as);
      ASSERT_TRUE(select(chooser, target));
      respond(chooser, GTK_RESPONSE_ACCEPT);
      ASSERT_TRUE(run_until([&] { return notice() == "Téléchargement enregistré : " + target; })) << notice();
      EXPECT_TRUE(shown_message_boxes().empty());
      // The page's address, query included, is unchanged: following the link turned into a
      // download and did not move the view.
      EXPECT_EQ(webkit_web_view_get_uri(view()), server_.url("/page?kind=" + c.kind + (c.dirty ? "&dirty" : "")));
      fs::remove(target);
    } else if (!c.asks) {
      // With nothing unsaved the new page simply replaces the old one.
      ASSERT_TRUE(run_until([&] { return title() == "other"; }));
      EXPECT_TRUE(shown_message_boxes().empty());
    } else {
      ASSERT_TRUE(run_until([&] { return shown_message_boxes().size() == 1; }, 5s));
      GtkMessageDialog* box = shown_message_boxes().front();
      GtkWidget* leave = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_ACCEPT);
      ASSERT_NE(leave, nullptr);
      EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(leave)), platform::kLeavePage);
      // Staying keeps the page and what it holds.
      respond(box, GTK_RESPONSE_CANCEL);
      run_for(500ms);
      // The result of a script comes back as JSON, hence the quotes inside the expected string.
      // Running a script is possible here because staying has settled the navigation.
      EXPECT_EQ(run_script(view(), "return document.title;").value, "\"downloads\"");
      // The refused navigation had started loading, and its loading bar must not stay on after the
      // user chose to keep the page.
      EXPECT_FALSE(app_->window("main")->load_progress().is_shown());
      // Asked again, leaving goes.
      click_page(view());
      ASSERT_TRUE(run_until([&] { return shown_message_boxes().size() == 1; }, 5s));
      respond(shown_message_boxes().front(), GTK_RESPONSE_ACCEPT);
      ASSERT_TRUE(run_until([&] { return title() == "other"; }));
    }
    EXPECT_TRUE(shown_choosers().empty());
    app_.reset();
  }
}

TEST_F(Downloads, ACancelInTheChooserSaysSoAndLeavesNoLoadingBar) {
  for (const bool dirty : {false, true}) {
    SCOPED_TRACE(dirty ? "dirty" : "clean");
    open(std::string("kind=link") + (dirty ? "&dirty" : ""));
    click_page(view());
    GtkFileChooser* chooser = wait_for_chooser();
    ASSERT_NE(chooser, nullptr);
    run_for(1s);  // longer than the loading bar waits before it shows
    respond(chooser, GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(run_until([&] { return notice() == "Téléchargement annulé : rapport.csv"; }, 5s)) << notice();
    // A second wait as long as the first, so a loading bar that would only show after the cancel
    // has time to appear.
    run_for(1s);
    EXPECT_FALSE(app_->window("main")->load_progress().is_shown());
    EXPECT_FALSE(webkit_web_view_is_loading(view()));
    EXPECT_TRUE(entries(chosen_.path()).empty());
    app_.reset();
  }
}

// The first name is raw UTF-8 in the plain parameter. In the second both forms are present and the
// extended one wins, although the plain one comes last. The third is percent-encoded Latin-1,
// where E9 is é and must be converted. In the C++ literals the letter v ends each hexadecimal
// escape, as it is no hexadecimal digit.
TEST_F(Downloads, NamesAreDecodedAsBrowsersDo) {
  struct Case {
    std::string disposition, offered;
  };
  // clang-format off
  const Case cases[] = {
      {"attachment; filename=\"f\xc3\xa9vrier.csv\"", "février.csv"},
      {"attachment; filename*=UTF-8''f%C3%A9vrier.csv; filename=\"autre.csv\"", "février.csv"},
      {"attachment; filename*=iso-8859-1'fr'f%E9vrier.csv", "février.csv"},
      // The engine turns a Latin-1 byte into U+FFFD before the program sees the header: the best
      // left to do is a plain stand-in, not the replacement character.
      {"attachment; filename=\"f\xe9vrier.csv\"", "f_vrier.csv"},
  };
  // clang-format on
  // One window for all: each link is followed right after a click, as the page's own would be.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    server_.add_raw_attachment("/named" + std::to_string(i), cases[i].disposition, "contenu");
  open("kind=none");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.offered);
    click_page(view());
    // The click comes first because the script alone is no gesture of the user's; with kind=none
    // the page adds no download of its own.
    ASSERT_TRUE(run_script(view(), "anchor('/named" + std::to_string(i) + "'); return true;").ok);
    GtkFileChooser* chooser = wait_for_chooser();
    ASSERT_NE(chooser, nullptr);
    char* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(name, c.offered.c_str());
    g_free(name);
    respond(chooser, GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(run_until([&] { return notice() == "Téléchargement annulé : " + c.offered; }, 5s)) << notice();
  }
}

// The bus and the file manager on it are set up before open(), so they are already there when the
// application is built. The test saves the same file twice, leaving the notice once through its
// action and once with Escape.
TEST_F(Downloads, TheSavedNoticeSitsAtTheFootOffersToShowTheFileAndGoesWithEscape) {
  PrivateSessionBus bus;
  FakeFileManager file_manager(bus.address());
  const std::string target = chosen_.file("rapport.csv");
  // Saves without expecting a replace question, so the target must not exist when it is called. It
  // returns false instead of asserting, which lets the caller print the notice.
  const auto save = [&] {
    click_page(view());
    GtkFileChooser* chooser = wait_for_chooser();
    if (!chooser || !select(chooser, target)) return false;
    respond(chooser, GTK_RESPONSE_ACCEPT);
    return run_until([&] { return notice() == "Téléchargement enregistré : " + target; });
  };
  open("kind=link");
  ASSERT_TRUE(save()) << notice();
  platform::Notice& shown_notice = app_->window("main")->notice();
  // The order counts as well: opening the file comes first, showing it in its folder second.
  EXPECT_EQ(shown_notice.action_labels(),
            (std::vector<std::string>{platform::kOpenDownload, platform::kShowDownloadInFolder}));
  // At the foot of the page, where the editor has no toolbar.
  GtkWidget* bar = find_widget(GTK_WIDGET(app_->window("main")->gtk_window()), GTK_TYPE_INFO_BAR);
  ASSERT_NE(bar, nullptr);
  // A widget that has not been laid out reports a height of 1, and its position would mean nothing
  // yet.
  ASSERT_TRUE(run_until([&] { return gtk_widget_get_allocated_height(bar) > 1; }, 5s));
  GtkWidget* top = GTK_WIDGET(app_->window("main")->gtk_window());
  int x = 0, y = 0;
  ASSERT_TRUE(gtk_widget_translate_coordinates(bar, top, 0, 0, &x, &y));
  // y is the bar's top edge measured from the top of the window: in a window 800 high it has to be
  // over 400.
  EXPECT_GT(y, gtk_widget_get_allocated_height(top) / 2) << y;
  ASSERT_TRUE(shown_notice.activate(platform::kShowDownloadInFolder));
  ASSERT_TRUE(run_until([&] { return !file_manager.shown().empty(); }, 5s));
  const platform::GCharPtr uri(g_filename_to_uri(target.c_str(), nullptr, nullptr));
  EXPECT_EQ(file_manager.shown(), std::vector<std::string>{uri.get()});
  // Using the action also takes the notice away.
  EXPECT_EQ(notice(), "");

  // Otherwise the second save would meet the replace question, which save() does not answer.
  fs::remove(target);
  ASSERT_TRUE(save()) << notice();
  press_key(GTK_WIDGET(app_->window("main")->gtk_window()), GDK_KEY_Escape);
  ASSERT_TRUE(run_until([&] { return notice().empty(); }, 2s));
}

// The unfinished download stays under way throughout, so closing has to ask. Staying must keep
// both the window and the private folder; leaving must close the window and remove the folder,
// with the user's file never appearing.
TEST_F(Downloads, ClosingTheWindowDuringADownloadAsksAndLeavesNoPrivateFolder) {
  server_.add_unfinished_file("/unfinished", "partiel.bin");
  open("kind=unfinished");
  bool closed = false;
  app_->set_on_last_window_closed([&] { closed = true; });
  click_page(view());
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(select(chooser, chosen_.file("partiel.bin")));
  respond(chooser, GTK_RESPONSE_ACCEPT);
  // The chosen file did not exist before, so the one entry is the download's private folder, and
  // taking the first name below is valid.
  ASSERT_TRUE(run_until([&] { return entries(chosen_.path()).size() == 1; }, 5s));
  const std::string folder = *entries(chosen_.path()).begin();
  EXPECT_TRUE(folder.starts_with(".kelvanto-celdor-download-")) << folder;

  // Null unless exactly one box is shown, so two questions at once would make the wait below time
  // out.
  const auto question = [&]() -> GtkMessageDialog* {
    auto boxes = shown_message_boxes();
    return boxes.size() == 1 ? boxes.front() : nullptr;
  };
  // Cancel has to come first, since accepting ends the window. The second round also shows that an
  // earlier refusal does not keep the question from being asked again.
  for (const GtkResponseType answer : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_ACCEPT}) {
    gtk_window_close(app_->window("main")->gtk_window());
    ASSERT_TRUE(run_until([&] { return question() != nullptr; }, 5s));
    gchar* text = nullptr;
    g_object_get(question(), "text", &text, nullptr);
    EXPECT_STREQ(text, platform::kDownloadsUnderWay);
    // g_object_get hands over a copy of the string, which the caller frees.
    g_free(text);
    respond(question(), answer);
    if (answer == GTK_RESPONSE_CANCEL) {
      run_for(500ms);
      EXPECT_FALSE(closed);
      // The same folder name as before: the download was neither stopped nor started anew by the
      // refused close.
      EXPECT_EQ(entries(chosen_.path()), std::set<std::string>{folder});
    }
  }
  ASSERT_TRUE(run_until([&] { return closed; }, 5s));
  ASSERT_TRUE(run_until([&] { return entries(chosen_.path()).empty(); }, 5s)) << *entries(chosen_.path()).begin();
  app_.reset();
  // Looked at again after the application is gone, in case shutting down left something behind.
  EXPECT_TRUE(entries(chosen_.path()).empty());
}

// Holds a lane of the application's task runtime with a task of its own, as a long save of the
// window's would, until released.
class HeldLane {
 public:
  // Tasks of one lane run in order, so whatever is queued after this one waits until the promise
  // is kept. The future is moved into the task, which therefore does not refer back to this
  // object.
  HeldLane(platform::Application& app, const std::string& lane) {
    app.tasks().run_in_order(lane, [released = released_.get_future()] { released.wait(); });
  }
  // Covers an early return too, such as a failed ASSERT between taking the lane and releasing it.
  ~HeldLane() { release(); }
  HeldLane(const HeldLane&) = delete;
  HeldLane& operator=(const HeldLane&) = delete;
  void release() {
    // Setting a promise twice throws, and release() runs again from the destructor after an
    // explicit call.
    if (!released_set_) released_.set_value();
    released_set_ = true;
  }

 private:
  std::promise<void> released_;
  bool released_set_ = false;
};

// What the window had done when the engine reported a download of the web context finished: the
// program's own handler has run by then, being connected first.
class AtFinish {
 public:
  // Watches the web context for the start of a download, then that download for its finish.
  // Handlers run in the order they were connected, so this object has to be created after the
  // application for the snapshot to show what the program's handler did.
  AtFinish(WebKitWebContext* context, std::function<std::string()> notice, std::string target)
      : context_(context), notice_(std::move(notice)), target_(std::move(target)) {
    started_ = g_signal_connect(context_, "download-started", G_CALLBACK(&AtFinish::on_started), this);
  }
  // context_ holds no reference, so the web context must still be alive here: the object goes
  // before the application does.
  ~AtFinish() { g_signal_handler_disconnect(context_, started_); }
  AtFinish(const AtFinish&) = delete;
  AtFinish& operator=(const AtFinish&) = delete;

  // The two results below mean something only once this is true; until then they keep their
  // initial values.
  bool finished = false;
  bool file_there = false;  // the chosen file
  std::string notice;

 private:
  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    g_signal_connect(download, "finished", G_CALLBACK(&AtFinish::on_finished), self);
  }
  static void on_finished(WebKitDownload* download, gpointer data) {
    auto* self = static_cast<AtFinish*>(data);
    // Removes the handler from within its own call, which GObject allows, so nothing on the
    // download points to this object afterwards.
    g_signal_handlers_disconnect_by_data(download, self);
    self->finished = true;
    self->file_there = fs::exists(self->target_);
    // Read now rather than when the test looks, because the main loop may turn in between and
    // change the answer.
    self->notice = self->notice_();
  }

  WebKitWebContext* context_;
  std::function<std::string()> notice_;
  std::string target_;
  gulong started_ = 0;
};

// Holds the lane that puts the file in place, so the engine's finish and the file's arrival become
// two separate moments. Between them nothing may show in the folder or the notice; after the
// release the file must arrive, whether or not the window is still there.
TEST_F(Downloads, AFinishedDownloadIsPutInPlaceOnTheWindowsLaneEvenIfTheWindowCloses) {
  const std::string target = chosen_.file("rapport.csv");
  // Done with the application still there: what the case holds on it goes first.
  const auto put_in_place = [&](bool close_window) {
    bool closed = false;
    app_->set_on_last_window_closed([&] { closed = true; });
    AtFinish at_finish(
        webkit_web_view_get_context(view()), [this] { return notice(); }, target);
    // Taken before the click, so the commit is certain to queue behind it. Being declared last, it
    // is also released first if an ASSERT returns early.
    HeldLane lane(*app_, "main");  // the window's label

    click_page(view());
    GtkFileChooser* chooser = wait_for_chooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(select(chooser, target));
    respond(chooser, GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(run_until([&] { return at_finish.finished; }, 5s));
    // The engine has finished and the program's handler has run, yet the target is absent: the
    // move is left to the lane and not done in the handler.
    EXPECT_FALSE(at_finish.file_there);
    EXPECT_EQ(at_finish.notice, "");
    // The main loop goes on turning while the commit waits for its lane.
    run_for(300ms);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(notice(), "");
    if (close_window) {
      gtk_window_close(app_->window("main")->gtk_window());  // a finished download asks nothing
      ASSERT_TRUE(run_until([&] { return closed; }, 5s));
    }

    lane.release();
    // The lane takes its next task once the window, if still there, has been told.
    auto told = std::make_shared<std::atomic<bool>>(false);
    // Queued behind the commit, so once it has run the commit has too. The flag is atomic because
    // the task sets it while the main loop reads it, and shared so that it outlives an early
    // return from this function.
    app_->tasks().run_in_order("main", [told] { *told = true; });
    ASSERT_TRUE(run_until([&] { return told->load(); }, 5s));
    // notice() goes through the main window, so it is only asked when that window was kept.
    if (!close_window) {
      EXPECT_EQ(notice(), "Téléchargement enregistré : " + target);
    }
    EXPECT_EQ(read_file(target), "a;b\n1;2\n");
    EXPECT_EQ(entries(chosen_.path()), std::set<std::string>{"rapport.csv"});
  };
  for (const bool close_window : {false, true}) {
    SCOPED_TRACE(close_window ? "the window closes meanwhile" : "the window stays");
    open("kind=link");
    put_in_place(close_window);
    // A failed ASSERT inside the lambda returns only from the lambda; without this check the test
    // would go on to the next round with a broken state.
    if (HasFatalFailure()) return;
    fs::remove(target);
    app_.reset();
  }
}

// Folders left by a run that crashed go at the next start, in a folder downloaded to before; what
// only looks like one, or another running instance still holds, stays.
TEST_F(Downloads, StalePrivateFoldersGoAtTheNextStart) {
  // A first complete download, so that chosen_ becomes a folder the application has saved to. The
  // data folder stays the same for both runs, which lets the second know about the first.
  open("kind=link");
  click_page(view());
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(select(chooser, chosen_.file("rapport.csv")));
  respond(chooser, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(run_until([&] { return notice().starts_with("Téléchargement enregistré"); })) << notice();
  // Ends the first run before the leftovers are made, so only the start of the second can remove
  // them.
  app_.reset();

  const auto make = [&](const std::string& name, bool old) {
    // Written before the time is set back, because creating a file in a folder renews the folder's
    // own modification time.
    chosen_.write(name + "/partiel.bin", "partiel");
    if (old) {
      const auto when = fs::last_write_time(chosen_.file(name)) - std::chrono::hours(1);
      fs::last_write_time(chosen_.file(name), when);
    }
  };
  make(".kelvanto-celdor-download-Ab12Cd", true);   // a crash's: goes
  make(".kelvanto-celdor-download-Held01", true);   // another instance's: stays
  make(".kelvanto-celdor-download-New001", false);  // being made right now: stays
  // Three near misses, each wrong in one respect: seven characters after the prefix, a hyphen
  // among the six, and no leading dot. They are made old so that only their names can save them.
  make(".kelvanto-celdor-download-toolong", true);  // not our pattern
  make(".kelvanto-celdor-download-Ab-2Cd", true);
  make("kelvanto-celdor-download-Ab12Cd", true);
  TempDir elsewhere;
  elsewhere.write("garde.txt", "garde");
  // The name fits the pattern but it is a link. It must stay, and the folder it leads to must not
  // be emptied through it, which garde.txt shows below.
  fs::create_directory_symlink(elsewhere.path(), chosen_.file(".kelvanto-celdor-download-Link01"));
  // flock() ties a lock to this particular open of the folder, so a separate attempt finds it
  // taken even from the same process. That lets the test stand in for another instance, as long as
  // the descriptor stays open.
  const int held = ::open(chosen_.file(".kelvanto-celdor-download-Held01").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

  open("kind=none");
  // Of everything made above, only the old, unlocked folder with a fitting name is missing. There
  // is no wait here: the cleaning has to be done by the time the page is loaded.
  EXPECT_EQ(
      entries(chosen_.path()),
      (std::set<std::string>{"rapport.csv", ".kelvanto-celdor-download-Held01", ".kelvanto-celdor-download-New001",
                             ".kelvanto-celdor-download-toolong", ".kelvanto-celdor-download-Ab-2Cd",
                             "kelvanto-celdor-download-Ab12Cd", ".kelvanto-celdor-download-Link01"}));
  EXPECT_EQ(read_file(elsewhere.file("garde.txt")), "garde");
  EXPECT_EQ(read_file(chosen_.file(".kelvanto-celdor-download-Held01/partiel.bin")), "partiel");
  // Closing gives up the lock, so it comes after the checks.
  close(held);
}

}  // namespace
}  // namespace celdor::test
