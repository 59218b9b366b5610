// The chooser commands and the page's dialogs, with the toolkit's own chooser driven from the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <tuple>

#include "support/choosers.hpp"
#include "support/local_page.hpp"

namespace celdor::test {
namespace {

using nlohmann::json;

// GTK gives null for a window without a title. It becomes "", so a case that expects "" holds for
// an unset title as well as an empty one.
std::string title_of(GtkWidget* window) {
  const char* title = gtk_window_get_title(GTK_WINDOW(window));
  return title ? title : "";
}

std::string current_name(GtkFileChooser* chooser) {
  char* name = gtk_file_chooser_get_current_name(chooser);
  std::string text = name ? name : "<none>";
  g_free(name);
  return text;
}

// Puts a bare name to the filter without touching the disk; the folder need not exist.
bool passes(GtkFileFilter* filter, const std::string& name) {
  const std::string path = "/documents/" + name;
  GtkFileFilterInfo info{};
  // GTK looks only at the fields flagged here. No MIME type is given, so a rule based on one
  // cannot match and the name alone decides.
  info.contains = GtkFileFilterFlags(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME);
  info.filename = path.c_str();
  info.display_name = name.c_str();
  return gtk_file_filter_filter(filter, &info);
}

// The chooser's filters by name; the first is the one in use.
std::vector<std::string> filter_names(GtkFileChooser* chooser) {
  std::vector<std::string> names;
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  for (GSList* it = filters; it; it = it->next) names.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(it->data)));
  // A marker in front makes the callers' comparison fail when the filter in use is not the first
  // one listed.
  if (filters && gtk_file_chooser_get_filter(chooser) != filters->data) names.insert(names.begin(), "<another in use>");
  // The list is the caller's, but the filters in it still belong to the chooser, so only the links
  // are freed.
  g_slist_free(filters);
  return names;
}

class Choosers : public LocalPageTest {
 protected:
  // Holds the files and folders the tests choose. The framework builds a new fixture for each
  // test, so no test sees another's files.
  TempDir docs_;
};

TEST_F(Choosers, EachChooserAnswersTheChoiceAndNullWhenCancelledOrClosed) {
  // The folder and the document to open must exist to be chosen. The name to save, nouveau.xls, is
  // left uncreated so that accepting it raises no overwrite question.
  std::filesystem::create_directory(docs_.file("dossier"));
  docs_.write("plan.table.md", "x");
  struct Case {
    const char* command;
    const char* args;  // the two without arguments run whatever the body
    const char* title;
    GtkFileChooserAction action;
    std::string choice;
  };
  const Case cases[] = {
      {"'pick_directory'", "new ArrayBuffer(4)", "Select Folder", GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
       docs_.file("dossier")},
      {"'pick_open_path'", "{unrelated: true}", "Open File", GTK_FILE_CHOOSER_ACTION_OPEN, docs_.file("plan.table.md")},
      {"'pick_save_path'", "{filename: 'tableau.xls'}", "Save File", GTK_FILE_CHOOSER_ACTION_SAVE,
       docs_.file("nouveau.xls")},
  };
  for (const auto& c : cases) {
    for (const GtkResponseType ending : {GTK_RESPONSE_ACCEPT, GTK_RESPONSE_CANCEL, GTK_RESPONSE_DELETE_EVENT}) {
      SCOPED_TRACE(std::string(c.command) + " ending " + std::to_string(ending));
      // The call is only started, under the label "pick", because its answer depends on the
      // chooser handled below. settle collects it later under the same label.
      start_call(view(), "pick", c.command, c.args);
      GtkFileChooser* chooser = wait_for_chooser();
      ASSERT_NE(chooser, nullptr);
      EXPECT_EQ(title_of(GTK_WIDGET(chooser)), c.title);
      EXPECT_EQ(gtk_file_chooser_get_action(chooser), c.action);
      // A modal chooser would block input to the application's other windows, so it must be
      // neither modal nor tied to a parent.
      EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(chooser)));
      EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(chooser)), nullptr);
      EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));

      // This is JSON's null, without quotes; a path comes back as a quoted string.
      std::string expected = "null";
      if (ending == GTK_RESPONSE_ACCEPT) {
        ASSERT_TRUE(select(chooser, c.choice));
        expected = js(c.choice);
        respond(chooser, GTK_RESPONSE_ACCEPT);
      } else if (ending == GTK_RESPONSE_CANCEL) {
        respond(chooser, GTK_RESPONSE_CANCEL);
      } else {
        // Closing the window raises its delete event, which GtkDialog itself turns into
        // GTK_RESPONSE_DELETE_EVENT. This takes the path of a user closing the window instead of
        // sending the response by hand.
        gtk_window_close(GTK_WINDOW(chooser));
      }
      const auto answer = settle(view(), "pick");
      // Cancelling or closing is a normal outcome: the promise resolves with null and does not
      // reject.
      EXPECT_TRUE(answer.ok) << answer.value;
      EXPECT_EQ(answer.value, expected);
      // A chooser still on screen could be taken for the one the next round waits for.
      EXPECT_TRUE(run_until([] { return shown_choosers().empty(); }, 5s));
    }
  }
}

TEST_F(Choosers, TheOpenChooserOffersTableDocumentsAndTheSaveChooserExcelFiles) {
  struct Case {
    const char* command;
    const char* args;
    const char* filter;
    std::vector<std::string> offered;
    std::vector<std::string> not_offered;
  };
  // clang-format off
  const Case cases[] = {
      {"'pick_open_path'", "{}", "Fichiers tableur",
       {"plan.table.md", "notes.md", "notes.markdown", "liste.txt", "chiffres.csv"},
       {"chiffres.xls", "notes.md.bak", "image.png", "md", "table"}},
      {"'pick_save_path'", "{filename: ''}", "Excel", {"chiffres.xls"}, {"chiffres.csv", "plan.table.md", "xls"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    start_call(view(), "pick", c.command, c.args);
    GtkFileChooser* chooser = wait_for_chooser();
    ASSERT_NE(chooser, nullptr);
    // Exactly one filter, already in use: filter_names would add its marker if another were
    // active.
    EXPECT_EQ(filter_names(chooser), std::vector<std::string>{c.filter});
    GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
    ASSERT_NE(filter, nullptr);
    for (const auto& name : c.offered) EXPECT_TRUE(passes(filter, name)) << name;
    // The refused names mark the edges of the match: "md" and "xls" have no dot before the
    // extension, and "notes.md.bak" has it in the middle. "chiffres.xls" is refused for opening
    // yet offered for saving.
    for (const auto& name : c.not_offered) EXPECT_FALSE(passes(filter, name)) << name;
    respond(chooser, GTK_RESPONSE_CANCEL);
    EXPECT_EQ(settle(view(), "pick").value, "null");
  }
}

TEST_F(Choosers, TheSaveChooserShowsTheNameAsGivenAndAnswersATypedNameUnchanged) {
  // An empty name, one without an extension, and one with outer spaces and a capital extension: a
  // chooser that trimmed, completed or lowercased the name would fail on one of them.
  for (const std::string name : {"", "rapport", " rapport final.XLS "}) {
    start_call(view(), "save", "'pick_save_path'", "{filename: " + js(name) + "}");
    GtkFileChooser* chooser = wait_for_chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(current_name(chooser), name);
    respond(chooser, GTK_RESPONSE_CANCEL);
    EXPECT_EQ(settle(view(), "save").value, "null");
  }

  // The filter is Excel's, yet a name typed without its extension comes back as typed.
  start_call(view(), "save", "'pick_save_path'", "{filename: 'rapport'}");
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  // No such file exists, so the accept goes through without an overwrite question.
  ASSERT_TRUE(select(chooser, docs_.file("sans-extension")));
  respond(chooser, GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(settle(view(), "save").value, js(docs_.file("sans-extension")));
}

TEST_F(Choosers, SavingOverAnExistingFileIsAnsweredOnlyOnceTheUserConfirms) {
  // The content is read back at the end: confirming only answers with the path, and the old file
  // must still be whole.
  docs_.write("existant.xls", "ancien");
  start_call(view(), "save", "'pick_save_path'", "{filename: 'existant.xls'}");
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
  ASSERT_TRUE(select(chooser, docs_.file("existant.xls")));

  // Declining keeps the chooser open and the call waiting.
  auto declined = answer_question_when_shown(chooser, GTK_RESPONSE_CANCEL);
  // The reply to the question is set up before the accept, because the accept is what brings the
  // question up.
  respond(chooser, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(run_until([&] { return declined->seen; }, 5s));
  EXPECT_NE(declined->text.find("existant.xls"), std::string::npos) << declined->text;
  // A wrongly sent answer would need the main loop to arrive. Checking at once could pass before
  // it did.
  run_for(200ms);
  EXPECT_EQ(shown_choosers().size(), 1u);
  EXPECT_FALSE(settled(view(), "save"));

  // The second accept on the same chooser raises the question anew, so it needs a reply of its
  // own.
  auto confirmed = answer_question_when_shown(chooser, GTK_RESPONSE_ACCEPT);
  respond(chooser, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(run_until([&] { return confirmed->seen; }, 5s));
  EXPECT_EQ(settle(view(), "save").value, js(docs_.file("existant.xls")));
  EXPECT_EQ(read_file(docs_.file("existant.xls")), "ancien");
}

TEST_F(Choosers, TheWindowAnswersOtherCallsWhileAChooserIsOpen) {
  start_call(view(), "pick", "'pick_directory'");
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);

  // Both calls must complete while the first is still pending, so a waiting chooser may not hold
  // up the handling of later commands.
  EXPECT_EQ(invoke(view(), "'get_server_url'").value, js("https://editor.example/app"));
  EXPECT_EQ(invoke(view(), "'dir_exists'", "{path: " + js(docs_.path()) + "}").value, "true");
  // The answers to the other calls must not have settled this one.
  EXPECT_FALSE(settled(view(), "pick"));

  respond(chooser, GTK_RESPONSE_CANCEL);
  EXPECT_EQ(settle(view(), "pick").value, "null");
}

TEST_F(Choosers, TwoCallsInARowEachGetTheirOwnChooserAndAnswer) {
  start_call(view(), "un", "'pick_save_path'", "{filename: 'un'}");
  start_call(view(), "deux", "'pick_save_path'", "{filename: 'deux'}");
  const auto choosers = wait_for_choosers(2);
  ASSERT_EQ(choosers.size(), 2u);
  std::map<std::string, GtkFileChooser*> by_name;
  // The order in which the two choosers appear is not relied on; the suggested name tells which
  // call each belongs to. Equal names would fall into one entry, which the size check catches.
  for (auto* chooser : choosers) by_name[current_name(chooser)] = chooser;
  ASSERT_EQ(by_name.size(), 2u);
  // Indexing a map with a missing key would insert a null chooser, so both keys are confirmed
  // first.
  ASSERT_TRUE(by_name.contains("un") && by_name.contains("deux"));

  // Answered in the other order than asked.
  ASSERT_TRUE(select(by_name["deux"], docs_.file("deux")));
  respond(by_name["deux"], GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(settle(view(), "deux").value, js(docs_.file("deux")));
  // The later call has its answer while the earlier one still waits, so answers are matched to
  // calls and not handed out in order.
  EXPECT_FALSE(settled(view(), "un"));
  ASSERT_TRUE(select(by_name["un"], docs_.file("un")));
  respond(by_name["un"], GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(settle(view(), "un").value, js(docs_.file("un")));
}

TEST_F(Choosers, PickSavePathWithoutAStringFilenameIsRefusedAndShowsNoChooser) {
  const std::string prefix = "invalid args `filename` for command `pick_save_path`: ";
  // A missing key and a key of another name give the same message, whereas null counts as present
  // but of the wrong type. A bytes body has no keys at all and gets its own wording.
  const std::pair<const char*, std::string> cases[] = {
      {"{}", "command pick_save_path missing required key filename"},
      {"{name: 'x'}", "command pick_save_path missing required key filename"},
      {"{filename: null}", "invalid type: null, expected a string"},
      {"{filename: 42}", "invalid type: integer `42`, expected a string"},
      {"new Uint8Array([1])",
       "command pick_save_path expected a value for key filename but the IPC call used a bytes payload"},
  };
  for (const auto& [args, detail] : cases) {
    const auto answer = invoke(view(), "'pick_save_path'", args);
    EXPECT_FALSE(answer.ok) << args;
    EXPECT_EQ(answer.value, js(prefix + detail)) << args;
  }
  // The refusal may reach the page before a wrongly opened chooser would show, so the main loop
  // gets time to reveal one.
  run_for(300ms);
  EXPECT_TRUE(shown_choosers().empty());
}

TEST_F(Choosers, ANameThatIsNotUtf8IsNoChoice) {
  // The bytes FF and FE occur nowhere in valid UTF-8, but a Linux file name may hold them, so such
  // a file can really be chosen.
  const std::string name = "\xFF\xFE.md";
  docs_.write(name, "x");
  start_call(view(), "pick", "'pick_open_path'");
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(select(chooser, docs_.file(name)));
  respond(chooser, GTK_RESPONSE_ACCEPT);
  const auto answer = settle(view(), "pick");
  EXPECT_TRUE(answer.ok);
  // The user accepted, yet the page gets what a cancel gives: a JSON string cannot carry these
  // bytes, and the call still resolves.
  EXPECT_EQ(answer.value, "null");
}

TEST_F(Choosers, ClosingTheApplicationAbandonsAWaitingChooserWithoutHanging) {
  start_call(view(), "pick", "'pick_directory'");
  // The chooser must be on screen before the application goes, or nothing would be waiting to be
  // abandoned.
  ASSERT_NE(wait_for_chooser(), nullptr);
  const auto before = std::chrono::steady_clock::now();
  // Destroys the application while the call is pending. No one will answer the chooser, so a
  // shutdown that waited for it would break the two-second bound. The view may not be used from
  // here on.
  app_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
  EXPECT_TRUE(shown_choosers().empty());
  // What the abandoned task left behind on the main loop finds nothing to show.
  run_for(300ms);
  EXPECT_TRUE(shown_choosers().empty());
}

TEST_F(Choosers, ThePageShowsMessageBoxesThroughCeldorDialog) {
  struct Case {
    const char* call;
    const char* title;
    const char* text;
    GtkMessageType type;
    std::vector<std::pair<GtkResponseType, const char*>> buttons;  // label null: the toolkit's own
    GtkResponseType press;
    const char* answer;
  };
  // clang-format off
  const Case cases[] = {
      {"celdor.dialog.message('Enregistré.', {title: 'Celdor'})", "Celdor", "Enregistré.", GTK_MESSAGE_INFO,
       {{GTK_RESPONSE_OK, nullptr}}, GTK_RESPONSE_OK, "true"},
      {"celdor.dialog.message('Attention', {kind: 'warning', okLabel: 'Compris'})", "", "Attention",
       GTK_MESSAGE_WARNING, {{GTK_RESPONSE_OK, "Compris"}}, GTK_RESPONSE_DELETE_EVENT, "false"},
      {"celdor.dialog.ask('Continuer ?')", "", "Continuer ?", GTK_MESSAGE_INFO,
       {{GTK_RESPONSE_YES, nullptr}, {GTK_RESPONSE_NO, nullptr}}, GTK_RESPONSE_NO, "false"},
      {"celdor.dialog.ask('Continuer ?', {okLabel: 'Oui', cancelLabel: 'Non'})", "", "Continuer ?", GTK_MESSAGE_INFO,
       {{GTK_RESPONSE_YES, "Oui"}, {GTK_RESPONSE_NO, "Non"}}, GTK_RESPONSE_YES, "true"},
      {"celdor.dialog.confirm('Tout supprimer ?', {title: 'Nettoyage', kind: 'error', okLabel: 'Supprimer_tout', "
       "cancelLabel: 'Garder'})",
       "Nettoyage", "Tout supprimer ?", GTK_MESSAGE_ERROR,
       {{GTK_RESPONSE_OK, "Supprimer__tout"}, {GTK_RESPONSE_CANCEL, "Garder"}}, GTK_RESPONSE_OK, "true"},
      {"celdor.dialog.confirm('Fermer ?')", "", "Fermer ?", GTK_MESSAGE_INFO,
       {{GTK_RESPONSE_OK, nullptr}, {GTK_RESPONSE_CANCEL, nullptr}}, GTK_RESPONSE_CANCEL, "false"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // Takes a JavaScript expression that yields a promise, not a command name, so the page's own
    // dialog functions are exercised too.
    start_promise(view(), "box", c.call);
    GtkMessageDialog* box = wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(title_of(GTK_WIDGET(box)), c.title);
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(box)));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), nullptr);
    char* text = nullptr;
    GtkMessageType type{};
    // Reading the text property gives a new copy, freed below. The closing null ends the list of
    // properties.
    g_object_get(box, "text", &text, "message-type", &type, nullptr);
    EXPECT_STREQ(text, c.text);
    g_free(text);
    EXPECT_EQ(type, c.type);
    for (const auto& [response, label] : c.buttons) {
      GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response);
      ASSERT_NE(button, nullptr) << response;
      // With no label given, the wording is the toolkit's and varies with the language, so only
      // the button's presence is checked.
      if (label) {
        // The label is read back raw. GTK takes a single underscore as the mark of a shortcut key
        // and a doubled one as a plain underscore, so "Supprimer_tout" must be stored as
        // "Supprimer__tout" to be shown as given.
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), label);
      }
    }
    // Closing the box stands for no button pressed. In the warning case this answers false,
    // although OK is the box's only listed button.
    if (c.press == GTK_RESPONSE_DELETE_EVENT) gtk_window_close(GTK_WINDOW(box));
    else respond(box, c.press);
    const auto answer = settle(view(), "box");
    EXPECT_TRUE(answer.ok) << answer.value;
    // The answer is a JSON boolean: true for OK or Yes, false for No, Cancel or closing.
    EXPECT_EQ(answer.value, c.answer);
    EXPECT_TRUE(run_until([] { return shown_message_boxes().empty(); }, 5s));
  }
}

TEST_F(Choosers, ThePageOpensChoosersThroughCeldorDialog) {
  std::filesystem::create_directory(docs_.file("dossier"));
  struct Case {
    const char* call;
    const char* title;
    GtkFileChooserAction action;
    std::vector<std::string> filters;
    std::string current_name;           // save only
    std::optional<std::string> choice;  // none: cancelled
  };
  // clang-format off
  const Case cases[] = {
      {"celdor.dialog.open({directory: true})", "Select Folder", GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, {}, "",
       docs_.file("dossier")},
      {"celdor.dialog.open({title: 'Choisir', filters: [{name: 'Texte', extensions: ['txt']}]})", "Choisir",
       GTK_FILE_CHOOSER_ACTION_OPEN, {"Texte"}, "", std::nullopt},
      {"celdor.dialog.save({filename: 'notes.txt'})", "Save File", GTK_FILE_CHOOSER_ACTION_SAVE, {}, "notes.txt",
       docs_.file("notes.txt")},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    start_promise(view(), "pick", c.call);
    GtkFileChooser* chooser = wait_for_chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(title_of(GTK_WIDGET(chooser)), c.title);
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), c.action);
    // Where the page passes no filters the list must be empty, so no default such as the table or
    // Excel filter may slip in.
    EXPECT_EQ(filter_names(chooser), c.filters);
    // Only a save chooser has a typed name to read; GTK does not support asking the other kinds
    // for one.
    if (c.action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      EXPECT_EQ(current_name(chooser), c.current_name);
    }
    // A case without a choice is cancelled and must resolve with null, as with the pick commands.
    if (c.choice) {
      ASSERT_TRUE(select(chooser, *c.choice));
      respond(chooser, GTK_RESPONSE_ACCEPT);
    } else {
      respond(chooser, GTK_RESPONSE_CANCEL);
    }
    const auto answer = settle(view(), "pick");
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value, c.choice ? js(*c.choice) : "null");
  }
}

TEST_F(Choosers, BadDialogArgumentsAreRefusedAndShowNothing) {
  // The commands are invoked by name, so the raw arguments can be set directly, including keys
  // like buttons. Each message names the offending key, except for the bytes body, which has no
  // named arguments to point to.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"'dialog:message'", "{}", "invalid args `message` for command `dialog:message`: missing required key"},
      {"'dialog:message'", "{message: 42}",
       "invalid args `message` for command `dialog:message`: invalid type: integer `42`, expected a string"},
      {"'dialog:message'", "{message: 'x', kind: 'loud'}",
       "invalid args `kind` for command `dialog:message`: invalid value: string \"loud\", expected one of info "
       "warning error"},
      {"'dialog:message'", "{message: 'x', buttons: 'maybe'}",
       "invalid args `buttons` for command `dialog:message`: invalid value: string \"maybe\", expected one of ok "
       "ok_cancel yes_no"},
      {"'dialog:open'", "{directory: 'yes'}",
       "invalid args `directory` for command `dialog:open`: invalid type: string \"yes\", expected true or false"},
      {"'dialog:open'", "{filters: [{name: 'Texte'}]}",
       "invalid args `filters` for command `dialog:open`: invalid type: sequence, expected a list of filters, each "
       "with a name and a list of extensions"},
      {"'dialog:save'", "{filename: 7}",
       "invalid args `filename` for command `dialog:save`: invalid type: integer `7`, expected a string"},
      {"'dialog:save'", "new ArrayBuffer(2)",
       "invalid args for command `dialog:save`: expected an object of named arguments"},
  };
  for (const auto& [command, args, message] : cases) {
    const auto answer = invoke(view(), command, args);
    EXPECT_FALSE(answer.ok) << command << " " << args;
    EXPECT_EQ(answer.value, js(message)) << command << " " << args;
  }
  // Gives a chooser or box opened in spite of the refusal time to appear before both lists are
  // checked.
  run_for(200ms);
  EXPECT_TRUE(shown_choosers().empty());
  EXPECT_TRUE(shown_message_boxes().empty());
}

}  // namespace
}  // namespace celdor::test
