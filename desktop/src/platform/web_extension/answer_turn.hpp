// Where the page's code that waits on an answer runs. An answer settles its call's promise from
// the engine's message loop, outside any script of the page's, and the engine then runs what
// waited on the promise (its microtasks) only in a turn of the loop of its own: one more wake-up
// and one more pass through every source of the loop before the page can make its next call. The
// engine runs a document's microtasks as soon as a listener of that document's returns (one in the
// page's own world: a listener of the program's world does not have them run), so once
// an answer has settled its promise, the extension hands an event of its own to a listener that
// does nothing; what waited on the answer runs there, in the answer's own turn. The event goes
// through WebKitGTK 4.1's DOM API, which later versions removed, as document_name reads it.
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <optional>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

class AnswerTurn {
 public:
  // Readies `context`, a page's world before any script of the page's runs; nothing when it
  // cannot be readied (that document's answers then wait for the engine's own turn).
  static std::optional<AnswerTurn> install(JSCContext* context);

  // Runs what the settled promises of the document wait on. The page's code runs meanwhile and
  // may even remove the document's frame, and with it this: nothing of this is read afterwards.
  void end();

 private:
  AnswerTurn(GObjectPtr<JSCValue> script_target, GObjectPtr<WebKitDOMNode> target)
      : script_target_(std::move(script_target)), target_(std::move(target)) {}

  // The node as the page's world holds it: its listener lives as long as this does, which the
  // engine would otherwise collect with the node's script object, held by nothing of the page's.
  GObjectPtr<JSCValue> script_target_;
  GObjectPtr<WebKitDOMNode> target_;
  GObjectPtr<WebKitDOMEvent> event_;  // made at the first answer, and handed again at each
};

}  // namespace celdor::platform
