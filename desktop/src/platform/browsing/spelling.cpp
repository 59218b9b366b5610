/*
 * Turns on the engine's spell checking in the languages of the locale, and points Enchant at a
 * word folder among the program's data. Because loading dictionaries is slow, a finished page load
 * or an ordinary click only queues the work as a low-priority idle source, while a right-click
 * does it at once. Both ways end in enable(), which acts a single time.
 */
#include "platform/browsing/spelling.hpp"

#include "platform/browsing/spelling_languages.hpp"
#include "platform/core/website_data.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

// The pointers borrow from `languages`, which must stay alive and unchanged while the array is in
// use.
std::vector<const char*> as_strv(const std::vector<std::string>& languages) {
  std::vector<const char*> strv;
  strv.reserve(languages.size() + 1);
  for (const auto& language : languages) strv.push_back(language.c_str());
  strv.push_back(nullptr);
  return strv;
}

// What the engine kept: it drops the languages it has no dictionary for.
bool has_dictionary(WebKitWebContext* context) {
  const gchar* const* kept = webkit_web_context_get_spell_checking_languages(context);
  return kept && kept[0];
}

}  // namespace

void keep_spelling_words_in_data_folder(const AppConfig& config) {
  // What this process set before is its own to change, for a later application in the same process.
  static std::string set_here;
  const char* current = g_getenv(kSpellingFolderVariable);
  // A value other than the one set here is someone else's choice and stays.
  if (current && set_here != current) return;
  // The variable holds for the whole process, so the first window's settings decide the folder.
  const WebViewConfig webview = config.windows.empty() ? WebViewConfig{} : config.windows.front().webview;
  const auto data = website_data_dir(config.identity.identifier, webview);
  if (!data) return;
  set_here = *data + "/" + kSpellingFolderName;
  g_setenv(kSpellingFolderVariable, set_here.c_str(), TRUE);
}

std::vector<std::string> locale_languages() {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  return spelling_languages(names);
}

// The fallback pair is used both when the locale names no language and when the engine kept none
// of those it names.
void enable_spell_checking(WebKitWebContext* context) {
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  if (const auto wanted = locale_languages(); !wanted.empty()) {
    webkit_web_context_set_spell_checking_languages(context, as_strv(wanted).data());
    if (has_dictionary(context)) return;
  }
  webkit_web_context_set_spell_checking_languages(context, as_strv({"fr_FR", "en_US"}).data());
}

SpellingAfterFirstPage::~SpellingAfterFirstPage() {
  // The queued source holds a bare `this`, so it must not outlive the object.
  if (idle_) g_source_remove(idle_);
}

void SpellingAfterFirstPage::watch(Window& window) {
  g_signal_connect(window.web_view(), "load-changed", G_CALLBACK(&SpellingAfterFirstPage::on_load_changed), this);
  g_signal_connect(window.web_view(), "button-press-event", G_CALLBACK(&SpellingAfterFirstPage::on_button_press), this);
}

// A right-click may come while the idle source still waits; that source is dropped, as its work is
// done here.
void SpellingAfterFirstPage::enable() {
  if (idle_) g_source_remove(idle_);
  idle_ = 0;
  if (enabled_) return;
  enabled_ = true;
  enable_spell_checking(context_);
}

// After what is already waiting (the page's drawing, the user's input), not in its way.
void SpellingAfterFirstPage::enable_when_idle() {
  if (!enabled_ && !idle_) idle_ = g_idle_add_full(G_PRIORITY_LOW, &SpellingAfterFirstPage::on_idle, this, nullptr);
}

gboolean SpellingAfterFirstPage::on_idle(gpointer data) {
  auto* self = static_cast<SpellingAfterFirstPage*>(data);
  // Cleared first, so that enable() does not remove the source that is now running; the return
  // value ends it.
  self->idle_ = 0;
  self->enable();
  return G_SOURCE_REMOVE;
}

void SpellingAfterFirstPage::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<SpellingAfterFirstPage*>(data)->enable_when_idle();
}

gboolean SpellingAfterFirstPage::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<SpellingAfterFirstPage*>(data);
  if (event->button == GDK_BUTTON_SECONDARY) self->enable();
  else self->enable_when_idle();
  return FALSE;  // the event goes on to the page
}

}  // namespace celdor::platform
