// A page's file field: its chooser offers what `accept` names first, then every file.
#include <gtest/gtest.h>

#include "support/choosers.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

// Opens a page's file fields with a click and inspects the GTK chooser that appears: its filters,
// whether it takes several files, and what the page learns afterwards. The page notes the names
// from each change event in `chosen` under the field's id, so a cancelled chooser must leave that
// object empty. `open_chooser` comes first in each test, since the helpers work on the chooser it
// returns.
constexpr const char* kPage = R"(<!DOCTYPE html><title>inputs</title>
<input type="file" id="notes" accept=".md,.csv,text/plain" multiple>
<input type="file" id="any">
<script>
  window.chosen = {};
  for (const input of document.querySelectorAll("input"))
    input.addEventListener("change", () => chosen[input.id] = [...input.files].map((file) => file.name));
</script>)";

std::vector<std::string> filter_names(GtkFileChooser* chooser) {
  std::vector<std::string> names;
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  // Each name is copied into a string. The list cells are the caller's to free, but the filters in
  // them still belong to the chooser.
  for (GSList* it = filters; it; it = it->next) names.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(it->data)));
  g_slist_free(filters);
  return names;
}

// Whether `filter` lets `name` (of MIME type `type`) through.
bool lets_through(GtkFileFilter* filter, const char* name, const char* type) {
  // `contains` tells GTK which fields are filled in. Both are declared, so a rule on the name and
  // a rule on the MIME type can each be judged.
  GtkFileFilterInfo info{};
  info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_MIME_TYPE);
  info.display_name = name;
  info.mime_type = type;
  return gtk_file_filter_filter(filter, &info);
}

class FileInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = build_app(test_context({{"/inputs.html", kPage}}, "inputs.html"));
    ASSERT_TRUE(wait_for_page(*app_, "celdor://localhost/inputs.html"));
  }

  // Opens the field's chooser as the user does, with a click on it.
  GtkFileChooser* open_chooser(const std::string& id) {
    // Stretches the wanted field over the whole view and removes the others, so the click lands on
    // it wherever it falls. After this call the page has no other field to open.
    EXPECT_TRUE(
        run_script(main_view(*app_), "const i = document.getElementById('" + id +
                                         "'); i.style.cssText = 'position:fixed;inset:0;width:100%;height:100%';"
                                         " document.querySelectorAll('input').forEach((o) => o === i || o.remove());"
                                         " return true;")
            .ok);
    click_page(main_view(*app_));
    return wait_for_chooser();
  }

  // The directory is declared before the variable that points into it, and the application last,
  // so destruction runs the other way: application, environment, directory.
  TempDir data_dir_;
  ScopedEnv data_{"XDG_DATA_HOME", data_dir_.file("data")};
  std::unique_ptr<platform::Application> app_;
};

TEST_F(FileInputs, AcceptIsTheFilterInUseAndEveryFileTheLast) {
  TempDir files;
  files.write("a.md", "# a");
  GtkFileChooser* chooser = open_chooser("notes");
  ASSERT_NE(chooser, nullptr);
  const auto names = filter_names(chooser);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names.back(), "Tous les fichiers");
  GtkFileFilter* accepted = gtk_file_chooser_get_filter(chooser);
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(gtk_file_filter_get_name(accepted), names.front());
  EXPECT_TRUE(lets_through(accepted, "notes.md", "text/markdown"));
  EXPECT_TRUE(lets_through(accepted, "table.csv", "text/csv"));
  // A name without an extension can only pass through the `text/plain` entry, whereas `table.csv`
  // has a type that is not listed and passes by its extension.
  EXPECT_TRUE(lets_through(accepted, "readme", "text/plain"));
  EXPECT_FALSE(lets_through(accepted, "photo.png", "image/png"));
  EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));

  ASSERT_TRUE(select(chooser, files.file("a.md")));
  respond(chooser, GTK_RESPONSE_ACCEPT);
  // Until the change event arrives `chosen.notes` is undefined; `|| null` turns that into a value
  // that reads back as "null".
  EXPECT_TRUE(run_until([&] { return run_script(main_view(*app_), "return chosen.notes || null;").value != "null"; }));
  EXPECT_EQ(run_script(main_view(*app_), "return chosen.notes;").value, R"(["a.md"])");
}

TEST_F(FileInputs, AFieldThatAcceptsAnythingOffersEveryFile) {
  GtkFileChooser* chooser = open_chooser("any");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(filter_names(chooser), std::vector<std::string>{"Tous les fichiers"});
  EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
  respond(chooser, GTK_RESPONSE_CANCEL);
  // Leaves time for a change event that should not come, before checking that nothing was
  // recorded.
  run_for(300ms);
  EXPECT_EQ(run_script(main_view(*app_), "return chosen;").value, "{}");
}

}  // namespace
}  // namespace celdor::test
