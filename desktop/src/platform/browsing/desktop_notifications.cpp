/*
 * Forwards web notifications to the desktop's notification service over the session bus and brings
 * clicks and closings back to the page. The first notification starts the connection; those that
 * arrive before the service's capabilities are known wait in pending_, then go out through
 * notify(). Once the service answers with an id, the notification moves to shown_, where signals
 * find it by that id. The bus calls whose answers come back here share one cancellable, and their
 * callbacks check for cancellation before touching the object, which may be gone by then.
 */
#include "platform/browsing/desktop_notifications.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/core/glib_data.hpp"
#include "platform/core/session_bus.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kClickAction = "default";  // the service's name for a click on the notification

// A null error is not a cancellation, so a successful call passes through.
bool cancelled(const GError* error) { return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

DesktopNotifications::DesktopNotifications(const WindowLookup& windows, NotifierIdentity identity)
    : windows_(windows), identity_(std::move(identity)), cancellable_(adopt(g_cancellable_new())) {}

DesktopNotifications::~DesktopNotifications() {
  // Every answer still on its way now finishes as cancelled and no longer reaches this object.
  g_cancellable_cancel(cancellable_.get());
  // Zero until the bus is connected, so bus_ is not used before it exists.
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  // The engine may keep a notification alive longer than this object, so its "closed" handler must
  // not stay connected.
  for (const auto& note : pending_) g_signal_handlers_disconnect_by_data(note.notification.get(), this);
  for (const auto& [id, note] : shown_) g_signal_handlers_disconnect_by_data(note.notification.get(), this);
}

void DesktopNotifications::watch(Window& window) {
  g_signal_connect(window.web_view(), "show-notification", G_CALLBACK(&DesktopNotifications::on_show), this);
}

// Always handled here: without a notification service, the notification is not shown.
gboolean DesktopNotifications::on_show(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  const Window* window = self->windows_.window_of(view);
  if (!window) return TRUE;
  // Connected before queueing, so a page that closes a notification still waiting takes it out of
  // pending_.
  g_signal_connect(notification, "closed", G_CALLBACK(&DesktopNotifications::on_page_closed), self);
  // Holds a reference to the notification, but only the label of the window, which may close
  // before the user clicks.
  Note note{retain(notification), window->label()};
  if (self->ready_) {
    self->notify(std::move(note));
    return TRUE;
  }
  self->pending_.push_back(std::move(note));
  // While an attempt is under way, further notifications just join the queue.
  if (!self->connecting_) {
    self->connecting_ = true;
    connect_session_bus(self->cancellable_.get(),
                        [self](GObjectPtr<GDBusConnection> bus) { self->connected(std::move(bus)); });
  }
  return TRUE;
}

void DesktopNotifications::connected(GObjectPtr<GDBusConnection> bus) {
  connecting_ = false;
  if (!bus) {
    // Without a bus the queue is dropped, not kept for later. As connecting_ is false again, the
    // next notification makes a new attempt.
    for (const auto& note : pending_) g_signal_handlers_disconnect_by_data(note.notification.get(), this);
    pending_.clear();
    return;
  }
  bus_ = std::move(bus);
  // Subscribed before anything is sent, so an early signal is not missed. The null member lets
  // through all signals of the interface, and on_signal sorts them by name.
  subscription_ =
      g_dbus_connection_signal_subscribe(bus_.get(), kService, kInterface, nullptr, kPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, &DesktopNotifications::on_signal, this, nullptr);
  g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &DesktopNotifications::on_capabilities, this);
}

void DesktopNotifications::on_capabilities(GObject* bus, GAsyncResult* result, gpointer data) {
  GError* raw_error = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw_error));
  const GErrorPtr error(raw_error);
  // Checked before data is used: a cancelled call means the object was destroyed.
  if (cancelled(error.get())) return;
  auto* self = static_cast<DesktopNotifications*>(data);
  // A failed call leaves markup_ false and bodies go out as plain text; the queue is still sent.
  if (reply) {
    GVariantPtr capabilities(g_variant_get_child_value(reply.get(), 0));
    gsize count = 0;
    // The strings are the variant's own: only the array is freed.
    const std::unique_ptr<const gchar*, GFree> names(g_variant_get_strv(capabilities.get(), &count));
    self->markup_ = std::ranges::any_of(names.get(), names.get() + count,
                                        [](const gchar* name) { return g_strcmp0(name, "body-markup") == 0; });
  }
  self->ready_ = true;
  // pending_ is emptied before the first send, so the loop walks a list nothing else can change.
  for (auto& note : std::exchange(self->pending_, {})) self->notify(std::move(note));
}

// Owns the notification between the Notify call and its answer, when it is in neither pending_ nor
// shown_.
struct Sending {
  DesktopNotifications* self;
  GObjectPtr<WebKitNotification> notification;
  std::string window_label;
};

void DesktopNotifications::notify(Note note) {
  WebKitNotification* notification = note.notification.get();
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  // A page's text is never read as markup.
  GCharPtr escaped(markup_ && body ? g_markup_escape_text(body, -1) : nullptr);
  // Actions go as pairs of key and label, ended by null: here one action, "default", labelled
  // "Afficher".
  const char* actions[] = {kClickAction, kNotificationAction, nullptr};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(identity_.desktop_entry.c_str()));
  // The 0 asks for a new notification rather than replacing one, and the -1 leaves the display
  // time to the service. Building this tuple consumes hints, and the call takes over the floating
  // result, so neither is freed here.
  GVariant* parameters =
      g_variant_new("(susss^asa{sv}i)", identity_.name.c_str(), guint32{0}, identity_.icon.c_str(), title ? title : "",
                    escaped ? escaped.get() : (body ? body : ""), actions, &hints, -1);
  // Moved only after the parameters are built, since title and body point into the notification.
  auto sending = std::make_unique<Sending>(this, std::move(note.notification), std::move(note.window_label));
  g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &DesktopNotifications::on_notified,
                         callback_data(std::move(sending)));
}

void DesktopNotifications::on_notified(GObject* bus, GAsyncResult* result, gpointer data) {
  // Taken back first, so it is freed on every return, the cancelled one included.
  const auto sending = take_callback_data<Sending>(data);
  GError* raw_error = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw_error));
  const GErrorPtr error(raw_error);
  if (cancelled(error.get())) return;
  DesktopNotifications& self = *sending->self;
  if (!reply) {
    // Nothing was shown, so there is no id to track and no closing to pass on.
    g_signal_handlers_disconnect_by_data(sending->notification.get(), &self);
    return;
  }
  guint32 id = 0;
  g_variant_get(reply.get(), "(u)", &id);
  // From here on a click or closing reported under this id can find its notification and window.
  self.shown_[id] = Note{std::move(sending->notification), std::move(sending->window_label)};
}

// Stops tracking an id; an unknown one is ignored. The handler is disconnected while the entry
// still holds its reference.
void DesktopNotifications::forget(guint32 id) {
  auto it = shown_.find(id);
  if (it == shown_.end()) return;
  g_signal_handlers_disconnect_by_data(it->second.notification.get(), this);
  shown_.erase(it);
}

// The page closed it, or the engine did as the page went: it leaves the desktop too.
void DesktopNotifications::on_page_closed(WebKitNotification* notification, gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  // One still waiting never reached the service, so removing it from the queue is enough.
  std::erase_if(self->pending_, [&](const Note& note) { return note.notification.get() == notification; });
  const auto shown = std::ranges::find_if(
      self->shown_, [&](const auto& entry) { return entry.second.notification.get() == notification; });
  if (shown == self->shown_.end()) return;
  // Sent without a callback: the entry is forgotten at once, whatever the service answers.
  g_dbus_connection_call(self->bus_.get(), kService, kPath, kInterface, "CloseNotification",
                         g_variant_new("(u)", shown->first), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                         nullptr);
  self->forget(shown->first);
}

void DesktopNotifications::on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                     GVariant* parameters, gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  guint32 id = 0;
  // The type is checked before unpacking, because g_variant_get requires a format that matches the
  // value.
  if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const char* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    auto it = self->shown_.find(id);
    // Ids not in shown_ are not this object's, and other action keys are ignored.
    if (it == self->shown_.end() || g_strcmp0(action, kClickAction) != 0) return;
    // The page hears of the click even when its window can no longer be found. The entry stays in
    // shown_ until the notification closes.
    if (Window* window = self->windows_.window(it->second.window_label)) gtk_window_present(window->gtk_window());
    webkit_notification_clicked(it->second.notification.get());
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    g_variant_get(parameters, "(uu)", &id, nullptr);
    auto it = self->shown_.find(id);
    if (it == self->shown_.end()) return;
    // forget() drops the entry's reference, so this one keeps the notification alive for the last
    // call.
    const auto notification = retain(it->second.notification.get());
    // Forgetting first disconnects on_page_closed; otherwise the close below would ask the service
    // to close a notification that has already gone.
    self->forget(id);
    webkit_notification_close(notification.get());  // the page hears that it went
  }
}

}  // namespace celdor::platform
