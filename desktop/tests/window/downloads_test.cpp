/*
 * Lets a page served over loopback start downloads in the built application, answers the native
 * chooser as the user would, and judges the outcome by the window's notice and by folder listings.
 * The page's query picks the kind of download and whether it starts with a click or at once. From
 * there a download is either blocked, with a notice, or goes through the chooser and ends saved,
 * cancelled or failed. Server files must be added before the page asks for them, and the home
 * folder is listed beforehand so that a stray file there shows up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/downloads/downloads.hpp"
#include "private_disk.hpp"
#include "support/choosers.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

namespace fs = std::filesystem;

// A page that starts a download of the kind its query names (?kind=) when the user clicks in it,
// or at once, with no click (?auto).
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
  if (query.has("auto")) start(); else addEventListener("click", start);
</script>)";

// Members are destroyed in reverse order: the application goes first, while the server, the
// environment and the temporary folders are still there. home_ is the folder GLib reports, not a
// temporary one of the fixture, so a test that puts something there also removes it.
class Downloads : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument is the name the server gives the file, distinct from its path: the chooser
    // must propose rapport.csv, not report.
    server_.add_file("/report", "a;b\n1;2\n", "text/csv", "rapport.csv");
    // The length is given because the bytes hold a NUL, where a C string would end.
    server_.add_file("/archive.bin", std::string("PK\x03\x04\0\xff", 6), "application/octet-stream");
    server_.add_file("/data.csv", "c;d\n3;4\n", "text/csv");
    server_.add_page("/page", kPage);
    home_before_ = entries(home_);
  }

  void open(const std::string& query) {
    app_ = build_app(test_context({}, server_.url("/page?" + query)));
    ASSERT_TRUE(wait_for_page(*app_, server_.url("/page")));
  }
  WebKitWebView* view() { return main_view(*app_); }
  // Clicks in the page, chooses `file` (which exists) in the save chooser and confirms replacing it.
  bool start_replacing(const std::string& file) {
    click_page(view());
    GtkFileChooser* chooser = wait_for_chooser();
    if (!chooser || !select(chooser, file)) return false;
    // Accepting an existing file is what raises the question, so its answer is arranged first.
    auto confirmed = answer_question_when_shown(chooser, GTK_RESPONSE_ACCEPT);
    respond(chooser, GTK_RESPONSE_ACCEPT);
    // True means that the question was seen, not that the file is replaced; callers still wait for
    // what follows.
    return run_until([&] { return confirmed->seen; }, 5s);
  }
  std::string notice() { return app_->window("main")->notice().text(); }

  // Names only, without descending into folders. Hidden and temporary files are listed too, so
  // comparing with an exact set also shows that no partial file is left.
  static std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
  // Nothing appeared in the home folder (the engine's default place).
  void expect_home_untouched() { EXPECT_EQ(entries(home_), home_before_); }

  const std::string home_ = g_get_home_dir();
  std::set<std::string> home_before_;
  TempDir data_dir_;
  ScopedEnv data_{"XDG_DATA_HOME", data_dir_.file("data")};
  TempDir chosen_;
  LoopbackServer server_;
  std::unique_ptr<platform::Application> app_;
};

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
    // Differs from the suggested name, for example anchor-data.csv for data.csv, so the file shows
    // that the user's choice counts.
    const std::string target = chosen_.file(c.kind + "-" + c.suggested);
    ASSERT_TRUE(select(chooser, target));
    respond(chooser, GTK_RESPONSE_ACCEPT);
    // The notice comes at the end of the download; reading the file sooner could find it
    // incomplete or absent.
    ASSERT_TRUE(run_until([&] { return notice() == "Téléchargement enregistré : " + target; })) << notice();
    EXPECT_EQ(read_file(target), c.content);
    EXPECT_EQ(entries(chosen_.path()), std::set<std::string>{fs::path(target).filename().string()});
    fs::remove(target);
    expect_home_untouched();
    // The assignment in open() would build the next application before destroying this one; the
    // reset keeps the two from overlapping.
    app_.reset();
  }
}

TEST_F(Downloads, NoneStartsWithoutTheUsersClick) {
  for (const std::string kind : {"attachment", "unshowable", "anchor", "blob", "data"}) {
    SCOPED_TRACE(kind);
    open("auto&kind=" + kind);
    // Wait for the refusal first: before it, the absence of a chooser would prove nothing.
    ASSERT_TRUE(run_until([&] { return notice() == platform::kDownloadBlocked; }, 5s)) << notice();
    EXPECT_TRUE(shown_choosers().empty());
    expect_home_untouched();
    app_.reset();
  }
}

TEST_F(Downloads, AFrameOfAnotherOriginCannotDownloadEvenAfterAClick) {
  // The same host on another port is another origin. The file is the one that a click downloads in
  // the "attachment" case.
  open("kind=frame&src=" + server_.second_port_url("/report"));
  click_page(view());
  ASSERT_TRUE(run_until([&] { return notice() == platform::kDownloadBlocked; }, 5s)) << notice();
  run_for(500ms);
  EXPECT_TRUE(shown_choosers().empty());
  expect_home_untouched();
}

TEST_F(Downloads, FiftyAfterOneClickGetOneChooserAndACancelWritesNothing) {
  // No branch of the page's script knows this kind, so the click starts nothing itself and only
  // counts as the user's gesture.
  open("kind=none");
  click_page(view());
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(run_script(view(), "anchor(URL.createObjectURL(new Blob(['x" + std::to_string(i) +
                                       "'])), 'many.txt'); return true;")
                    .ok);
    run_for(20ms);
  }
  ASSERT_NE(wait_for_chooser(), nullptr);
  run_for(500ms);
  // One click allows one download: one asks where to save, and the rest are refused, which the
  // notice reports.
  ASSERT_EQ(shown_choosers().size(), 1u);
  EXPECT_EQ(notice(), platform::kDownloadBlocked);
  respond(shown_choosers().front(), GTK_RESPONSE_CANCEL);
  run_for(500ms);
  EXPECT_TRUE(shown_choosers().empty());
  EXPECT_TRUE(entries(chosen_.path()).empty());
  expect_home_untouched();
}

TEST_F(Downloads, WhatIsAlreadyThereStaysUntilTheUserSaysToReplaceIt) {
  const std::string file = chosen_.file("rapport.csv");
  chosen_.write("rapport.csv", "ancien");
  fs::create_directory(chosen_.file("dossier"));
  // Points at the very file to be replaced: afterwards it must still be a link to it, not a copy.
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
  ASSERT_EQ(shown_choosers().size(), 1u);

  auto confirmed = answer_question_when_shown(chooser, GTK_RESPONSE_ACCEPT);
  respond(chooser, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(run_until([&] { return confirmed->seen; }, 5s));
  ASSERT_TRUE(run_until([&] { return notice() == "Téléchargement enregistré : " + file; })) << notice();
  EXPECT_EQ(read_file(file), "a;b\n1;2\n");
  EXPECT_EQ(entries(chosen_.path()), (std::set<std::string>{"dossier", "lien.csv", "rapport.csv"}));
  EXPECT_TRUE(fs::is_directory(chosen_.file("dossier")));
  EXPECT_EQ(fs::read_symlink(chosen_.file("lien.csv")), file);
  expect_home_untouched();
}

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
    // Taken again because the folder or link just made is itself an entry of the home folder.
    home_before_ = entries(home_);
    open("kind=attachment");
    click_page(view());
    GtkFileChooser* chooser = wait_for_chooser();
    ASSERT_NE(chooser, nullptr);
    char* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(name, "rapport.csv");
    g_free(name);
    run_for(500ms);  // the download goes on meanwhile
    respond(chooser, GTK_RESPONSE_CANCEL);
    run_for(500ms);
    expect_home_untouched();
    if (folder) {
      // The home listing shows only that the folder exists; its contents are checked separately.
      EXPECT_EQ(entries(taken), std::set<std::string>{"dedans.txt"});
      fs::remove_all(taken);
    } else {
      EXPECT_EQ(fs::read_symlink(taken), target);
      fs::remove(taken);
    }
    EXPECT_EQ(read_file(target), "cible");
    app_.reset();
  }
}

TEST_F(Downloads, AServerThatStopsHalfWayLeavesNothingAndTheFileAsItWas) {
  server_.add_unfinished_file("/unfinished", "partiel.bin");
  const std::string file = chosen_.file("partiel.bin");
  chosen_.write("partiel.bin", "ancien");
  open("kind=unfinished");
  ASSERT_TRUE(start_replacing(file));
  run_for(500ms);  // the first kilobyte is written, beside the file
  // The old file and the partial one: the download is written to a separate file in the same
  // folder, so a failure leaves the old one untouched.
  EXPECT_EQ(entries(chosen_.path()).size(), 2u);
  server_.drop_connections();
  // Only the start is compared, as the reason for the failure follows the colon.
  ASSERT_TRUE(run_until([&] { return notice().starts_with("Le téléchargement de partiel.bin a échoué : "); }))
      << notice();
  EXPECT_EQ(read_file(file), "ancien");
  EXPECT_EQ(entries(chosen_.path()), std::set<std::string>{"partiel.bin"});
  expect_home_untouched();
}

TEST_F(Downloads, AFullDiskLeavesNothingAndTheFileAsItWas) {
  auto disk = PrivateDisk::mount("size=256k");
  if (!disk) GTEST_SKIP() << "no private tmpfs: " << disk.error();
  // 1 MiB for a disk of 256 KiB: 1048576 bytes against 262144, so space runs out after at most a
  // quarter.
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
  // A hidden widget ends the search in its branch, so a bar inside a hidden box does not count
  // even if its own flag is set.
  if (!gtk_widget_get_visible(widget)) return;
  if (GTK_IS_PROGRESS_BAR(widget)) found.push_back(GTK_PROGRESS_BAR(widget));
  // The walk also visits a container's internal children. The lambda captures nothing, so it can
  // serve as a C callback, and the list travels through its data pointer.
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(
        GTK_CONTAINER(widget),
        +[](GtkWidget* child, gpointer out) {
          find_progress_bars(child, *static_cast<std::vector<GtkProgressBar*>*>(out));
        },
        &found);
}

TEST_F(Downloads, ALongDownloadShowsItsProgressAndCanBeCancelledThere) {
  server_.add_unfinished_file("/unfinished", "partiel.bin");
  const std::string file = chosen_.file("partiel.bin");
  open("kind=unfinished");
  click_page(view());
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(select(chooser, file));
  respond(chooser, GTK_RESPONSE_ACCEPT);
  // Searched afresh on each call, as the bar appears and goes with the download.
  const auto bars = [&] {
    std::vector<GtkProgressBar*> found;
    find_progress_bars(GTK_WIDGET(app_->window("main")->gtk_window()), found);
    return found;
  };
  run_for(500ms);
  EXPECT_TRUE(bars().empty());  // not for the first second
  ASSERT_TRUE(run_until([&] { return bars().size() == 1; }, 5s));
  GtkProgressBar* bar = bars().front();
  EXPECT_STREQ(gtk_progress_bar_get_text(bar), "partiel.bin");
  // 1 KiB of 1 MiB is about 0.001; the tolerance accepts anything up to about 0.011.
  EXPECT_NEAR(gtk_progress_bar_get_fraction(bar), 1024.0 / 1048576, 0.01);
  // Its button cancels the download: nothing is left, no message of failure is shown.
  GtkWidget* box = gtk_widget_get_parent(GTK_WIDGET(bar));
  // The list belongs to the caller but its widgets to the box, so the button stays valid after the
  // list is freed.
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  GtkWidget* cancel = GTK_WIDGET(g_list_last(children)->data);
  g_list_free(children);
  ASSERT_TRUE(GTK_IS_BUTTON(cancel));
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(cancel)), "Annuler");
  gtk_button_clicked(GTK_BUTTON(cancel));
  ASSERT_TRUE(run_until([&] { return bars().empty(); }, 5s));
  // Gives a failure message time to appear before the notice is read as empty.
  run_for(300ms);
  EXPECT_EQ(notice(), "");
  EXPECT_TRUE(entries(chosen_.path()).empty());
}

}  // namespace
}  // namespace celdor::test
