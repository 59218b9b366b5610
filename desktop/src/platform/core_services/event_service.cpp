// event:listen {event, handler} -> id, event:unlisten {event, id}, event:emit {event, payload},
// event:emit_to {target, event, payload}: target is a web view's label. A listener belongs to the
// document that registered it and only hears events while that document is shown.
#include "platform/bridge/arg_errors.hpp"
#include "platform/bridge/args.hpp"
#include "platform/core_services/core_services.hpp"
#include "platform/events/event_hub.hpp"

namespace celdor::platform {
namespace {

// An empty name is refused with the same kind of message as any other bad argument. The listen and
// emit branches read the name through here, so they share one rule; unlisten goes by the id alone
// and never reads the name.
Arg<std::string> event_name(const Invoke& call) {
  auto event = string_arg(call, "event");
  if (event && event->empty()) return std::unexpected(invalid_args(call.command, "event", "the event name is empty"));
  return event;
}

// Each branch of handle reads all its arguments before it touches the hub, so a rejected call
// leaves the listeners as they were and emits nothing.
class EventService final : public Service {
 public:
  std::string_view name() const override { return "event"; }

  // Only a pointer is kept: the host's hub must outlive this service.
  void setup(const ServiceHost& host) override { events_ = &host.events; }

  bool handle(std::string_view operation, Invoke& call) override {
    if (!events_) return false;
    EventHub& events = *events_;
    if (operation == "listen") {
      auto event = event_name(call);
      if (!event) return reject(call, event.error());
      auto handler = id_arg(call, "handler");
      if (!handler) return reject(call, handler.error());
      // The listener is tied to both the web view and its current document. The id that comes back
      // is what the page must hand to unlisten.
      call.responder.resolve(events.listen(call.webview, call.document, std::move(*event), *handler));
      return true;
    }
    if (operation == "unlisten") {
      auto id = id_arg(call, "id");
      if (!id) return reject(call, id.error());
      events.unlisten(call.webview, *id);
      // The answer is null whatever the hub made of the id; no result is looked at.
      call.responder.resolve_null();
      return true;
    }
    if (operation == "emit" || operation == "emit_to") {
      // Stays empty for a plain emit, which does not use it.
      std::string target;
      if (operation == "emit_to") {
        auto given = string_arg(call, "target");
        if (!given) return reject(call, given.error());
        target = std::move(*given);
      }
      auto event = event_name(call);
      if (!event) return reject(call, event.error());
      auto payload = value_arg(call, "payload");
      if (!payload) return reject(call, payload.error());
      if (operation == "emit") events.emit(*event, *payload);
      else events.emit_to(target, *event, *payload);
      call.responder.resolve_null();
      return true;
    }
    return false;
  }

 private:
  // Returns true because a rejected call has been answered; false from handle means the operation
  // is not one of this service's.
  static bool reject(Invoke& call, std::string message) {
    call.responder.reject(std::move(message));
    return true;
  }

 private:
  EventHub* events_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> make_event_service() { return std::make_unique<EventService>(); }

}  // namespace celdor::platform
