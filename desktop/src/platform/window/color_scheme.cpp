/*
 * Carries the desktop portal's colour preference into GTK's prefer-dark setting, and writes the
 * earlier value back on destruction. The constructor records the toolkit's value, then asks for
 * the session bus; once connected, the object listens for changes and asks for the current value.
 * Both the answer and the change signal end in apply(), which unwraps the value and writes the
 * setting. The callbacks carry a bare pointer to the object, so destruction has to cancel the
 * calls and end the subscription.
 */
#include "platform/window/color_scheme.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <string_view>

#include "platform/core/glib_data.hpp"
#include "platform/core/session_bus.hpp"

namespace celdor::platform {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";

bool cancelled(const GError* error) { return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

// Travels with one call as its user data. When a cancelled answer comes in, self may already be
// gone, so on_read looks at the error before it follows the pointer.
struct ColorScheme::Reading {
  ColorScheme* self;
  bool newer;  // ReadOne; older portals know only Read
};

ColorScheme::ColorScheme() : cancellable_(adopt(g_cancellable_new())) {
  gboolean dark = FALSE;
  // Read before anything can call apply(), which overwrites this same setting. The property is
  // written through the pointer as an int-sized gboolean, so a bool's address would not do.
  g_object_get(gtk_settings_get_default(), kPreferDark, &dark, nullptr);
  toolkit_dark_ = dark;
  connect_session_bus(cancellable_.get(),
                      [this](GObjectPtr<GDBusConnection> connection) { on_connected(std::move(connection)); });
}

ColorScheme::~ColorScheme() {
  // Every answer still on its way now finishes as cancelled and no longer reaches this object.
  g_cancellable_cancel(cancellable_.get());
  if (subscription_) g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
  if (applied_) g_object_set(gtk_settings_get_default(), kPreferDark, toolkit_dark_, nullptr);
}

// Either sign is enough: the preference flag, or a theme that is dark by name. "Adwaita-dark"
// counts through its suffix even with the flag off. The name comes as a copy, which GCharPtr
// frees.
bool ColorScheme::dark() {
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(gtk_settings_get_default(), kPreferDark, &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
  GCharPtr theme(theme_name);
  const std::string_view name = theme ? theme.get() : "";
  return prefer_dark || name.ends_with("-dark") || name.ends_with(":dark");
}

void ColorScheme::on_connected(GObjectPtr<GDBusConnection> connection) {
  if (!connection) return;
  connection_ = std::move(connection);
  // Subscribed before reading, so that a change while the answer is on its way is not lost.
  subscription_ = g_dbus_connection_signal_subscribe(connection_.get(), kPortal, kSettings, "SettingChanged",
                                                     kPortalPath, kNamespace, G_DBUS_SIGNAL_FLAGS_NONE,
                                                     &ColorScheme::on_setting_changed, this, nullptr);
  read(true);
}

// Asks for the one setting with the default timeout (-1). An answer that is not a single variant,
// "(v)", reaches on_read as an error.
void ColorScheme::read(bool newer) {
  g_dbus_connection_call(connection_.get(), kPortal, kPortalPath, kSettings, newer ? "ReadOne" : "Read",
                         g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         cancellable_.get(), &ColorScheme::on_read,
                         callback_data(std::make_unique<Reading>(this, newer)));
}

void ColorScheme::on_read(GObject* source, GAsyncResult* result, gpointer data) {
  const auto reading = take_callback_data<Reading>(data);
  GError* raw_error = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  GErrorPtr error(raw_error);
  if (cancelled(error.get())) return;
  ColorScheme& self = *reading->self;
  if (!reply) {
    // Only an unknown method is worth a second try, and the retry passes false, so there is at
    // most one. After other errors the setting stays as it was.
    if (reading->newer && g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) self.read(false);
    return;
  }
  if (self.heard_change_) return;  // the answer is older than what the signal said
  GVariantPtr value(g_variant_get_child_value(reply.get(), 0));
  self.apply(value.get());
}

void ColorScheme::on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                     GVariant* parameters, gpointer data) {
  auto& self = *static_cast<ColorScheme*>(data);
  // g_variant_get needs a value that matches its format, so signals of another shape are turned
  // away first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* ns = nullptr;
  const char* key = nullptr;
  GVariant* raw_value = nullptr;
  // The two strings are borrowed from parameters, while the value comes with a reference of its
  // own, which GVariantPtr releases.
  g_variant_get(parameters, "(&s&sv)", &ns, &key, &raw_value);
  GVariantPtr value(raw_value);
  if (std::string_view(ns) != kNamespace || std::string_view(key) != kKey) return;
  self.heard_change_ = true;
  self.apply(value.get());
}

// 1 asks for dark, 2 for light, 0 (no preference) leaves the toolkit's own choice.
void ColorScheme::apply(GVariant* value) {
  // Takes its own reference, as the loop below releases each wrapper while the caller still holds
  // the value it passed. From Read, two wrappers around uint32 1 take two turns; ReadOne's answer
  // takes one; the signal's value arrives already unwrapped and takes none.
  GVariantPtr held(value ? g_variant_ref(value) : nullptr);
  // Older portals wrap the value in a second variant.
  while (held && g_variant_is_of_type(held.get(), G_VARIANT_TYPE_VARIANT))
    held.reset(g_variant_get_variant(held.get()));
  if (!held || !g_variant_is_of_type(held.get(), G_VARIANT_TYPE_UINT32)) return;
  const guint32 scheme = g_variant_get_uint32(held.get());
  // Numbers other than 1 and 2, say 3, are treated like 0. Going from 1 back to 0 therefore
  // restores the recorded choice instead of keeping dark.
  const bool dark = scheme == 1 ? true : scheme == 2 ? false : toolkit_dark_;
  g_object_set(gtk_settings_get_default(), kPreferDark, dark, nullptr);
  applied_ = true;
}

}  // namespace celdor::platform
