/*
 * Chooses the spell checker's languages from the locale and the folder for the user's words, and
 * puts off the loading of dictionaries until there is input. The folder goes through an
 * environment variable, so it must be set before a dictionary is opened. The first key or button
 * press in any watched window then enables checking on the context they share.
 */
#include "platform/browsing/spelling.hpp"

#include <algorithm>
#include <string_view>

#include "platform/core/website_data.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

// The pointers borrow from `languages`, which must outlive the result's use; in the calls below,
// temporaries last until the call returns.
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

void keep_spelling_words_in_data_folder(const Context& context) {
  // What this process set before is its own to change, for a later application in the same process.
  static std::string set_here;
  const char* current = g_getenv(kSpellingFolderVariable);
  if (current && set_here != current) return;
  const WebViewConfig webview =
      context.config.windows.empty() ? WebViewConfig{} : context.config.windows.front().webview;
  const auto data = website_data_dir(context.config.identity.identifier, webview);
  // Without a data folder the variable is left as it was.
  if (!data) return;
  set_here = *data + "/" + kSpellingFolderName;
  g_setenv(kSpellingFolderVariable, set_here.c_str(), TRUE);
}

std::vector<std::string> locale_languages() {
  std::vector<std::string> languages;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) {
    const std::string_view language(*name);
    if (language.empty() || language == "C" || language == "POSIX") continue;
    // For fr_FR.UTF-8, GLib lists the variants with the encoding as well as fr_FR and fr; only the
    // last two remain, in that order.
    if (language.find_first_of(".@") != std::string_view::npos) continue;
    if (std::ranges::find(languages, language) == languages.end()) languages.emplace_back(language);
  }
  return languages;
}

void enable_spell_checking(WebKitWebContext* context) {
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  if (const auto wanted = locale_languages(); !wanted.empty()) {
    webkit_web_context_set_spell_checking_languages(context, as_strv(wanted).data());
    // Asked after setting, since the locale may name languages with no dictionary; one that is
    // kept is enough to skip the fallback.
    if (has_dictionary(context)) return;
  }
  webkit_web_context_set_spell_checking_languages(context, as_strv({"fr_FR", "en_US"}).data());
}

void SpellingOnFirstInput::watch(Window& window) {
  for (const char* signal : {"key-press-event", "button-press-event"})
    g_signal_connect(window.web_view(), signal, G_CALLBACK(&SpellingOnFirstInput::on_input), this);
}

gboolean SpellingOnFirstInput::on_input(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<SpellingOnFirstInput*>(data);
  if (!self->enabled_) {
    // One flag serves every watched window, so later events, which still arrive here, cost only
    // this test.
    self->enabled_ = true;
    enable_spell_checking(self->context_);
  }
  return FALSE;  // the event goes on to the page
}

}  // namespace celdor::platform
