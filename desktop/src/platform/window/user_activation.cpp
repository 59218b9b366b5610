#include "platform/window/user_activation.hpp"

namespace celdor::platform {
namespace {

// The web process hears of the event a moment after the toolkit: longer than that, it is another.
constexpr std::chrono::seconds kReachedWithin{2};

}  // namespace

UserActivation::UserActivation(GtkWidget* view) : view_(retain(view)) {
  // Connected before the view's own handlers run: the page sees the event afterwards, as usual.
  for (const char* signal : {"button-press-event", "key-press-event", "touch-event"})
    g_signal_connect(view_.get(), signal, G_CALLBACK(&UserActivation::on_input), this);
}

UserActivation::~UserActivation() { g_signal_handlers_disconnect_by_data(view_.get(), this); }

gboolean UserActivation::on_input(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<UserActivation*>(data);
  if (event->type == GDK_TOUCH_UPDATE || event->type == GDK_TOUCH_CANCEL || event->type == GDK_TOUCH_END) return FALSE;
  self->pending_ = true;
  self->when_ = std::chrono::steady_clock::now();
  self->document_.reset();  // until the web process says where it went
  return FALSE;
}

void UserActivation::reached(AskingDocument document) {
  if (document_ || when_ == std::chrono::steady_clock::time_point{} ||
      std::chrono::steady_clock::now() - when_ > kReachedWithin)
    return;
  document_ = std::move(document);
}

bool UserActivation::is_fresh() const {
  return when_ != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() - when_ < kLifetime;
}

bool UserActivation::consume_if(const std::function<bool(const AskingDocument&)>& may) {
  if (!pending_ || !is_fresh() || !document_ || !may(*document_)) return false;
  pending_ = false;
  return true;
}

bool UserActivation::consume_by(std::uint64_t token) {
  return token != 0 && consume_if([token](const AskingDocument& reached) { return reached.token == token; });
}

const AskingDocument* UserActivation::recent_document() const {
  return is_fresh() && document_ ? &*document_ : nullptr;
}

}  // namespace celdor::platform
