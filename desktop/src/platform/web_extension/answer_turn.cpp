#include "platform/web_extension/answer_turn.hpp"

#include <utility>

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace celdor::platform {
namespace {

// The listener's node, in a closed shadow tree of an element no document holds: nothing of the
// page's reaches it or hears its event, and window.event stays undefined while its listener runs
// (and with it the page's microtasks). Made with the engine's own functions, before any page ran.
constexpr const char* kTargetScript = R"((function () {
  "use strict";
  const host = document.createElementNS("http://www.w3.org/1999/xhtml", "div");
  const target = host.attachShadow({ mode: "closed" }).appendChild(document.createElement("span"));
  target.addEventListener("celdor-answered", () => {});
  return target;
})())";

constexpr const char* kEventType = "celdor-answered";

}  // namespace

std::optional<AnswerTurn> AnswerTurn::install(JSCContext* context) {
  auto value =
      adopt(jsc_context_evaluate_with_source_uri(context, kTargetScript, -1, "celdor://localhost/answer-turn.js", 1));
  // A document where the node cannot be made goes without.
  if (jsc_context_get_exception(context)) jsc_context_clear_exception(context);
  WebKitDOMNode* node = value && jsc_value_is_object(value.get()) ? webkit_dom_node_for_js_value(value.get()) : nullptr;
  if (!node) return std::nullopt;
  return AnswerTurn(std::move(value), retain(node));
}

void AnswerTurn::end() {
  if (!event_) {
    WebKitDOMDocument* document = webkit_dom_node_get_owner_document(target_.get());
    event_ = adopt(document ? webkit_dom_document_create_event(document, "Event", nullptr) : nullptr);
    if (!event_) return;
    webkit_dom_event_init_event(event_.get(), kEventType, FALSE, FALSE);
  }
  // Held here: the page's code that runs may take this away.
  const auto target = retain(target_.get());
  const auto event = retain(event_.get());
  webkit_dom_event_target_dispatch_event(WEBKIT_DOM_EVENT_TARGET(target.get()), event.get(), nullptr);
}

}  // namespace celdor::platform

G_GNUC_END_IGNORE_DEPRECATIONS
