// The two small scripts by which the web process learns who asks: both run before any script of
// the document, each a function of one native function that names the running document to the
// UI process.
#pragma once

namespace celdor::platform {

// Run in the program's own script world, which a page cannot reach: tell(), as the user's own
// click, tap or key press (isTrusted, which no script can fake) reaches the document. Listening on
// the window in the capture phase, it runs before any listener of the page's.
inline constexpr const char* kGestureScript = R"((function (tell) {
  const heard = (event) => { if (event.isTrusted) tell(); };
  for (const type of ["pointerdown", "mousedown", "keydown"]) addEventListener(type, heard, { capture: true });
}))";

// Run in the program's own script world too: a link followed into another window (its target
// names one) first says, through ask("popup"), which document follows it. A script's click on a
// link is a click too; the gesture it needs is checked apart.
inline constexpr const char* kNewWindowLinkScript = R"((function (ask) {
  const inPlace = ["", "_self", "_parent", "_top"];
  addEventListener("click", (event) => {
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement);
    if (link && link.href && !inPlace.includes(link.target.toLowerCase())) ask("popup");
  }, { capture: true });
}))";

// Run in the page's world: print(), window.open(), reading the clipboard and asking to notify
// first say, through ask(kind), which document asks. The functions are replaced by wrappers before the page runs, so
// that it never holds the engine's own; the engine's request then follows in the same turn.
inline constexpr const char* kAskingScript = R"((function (ask) {
  "use strict";
  const apply = Reflect.apply, describe = Object.getOwnPropertyDescriptor, define = Object.defineProperty;
  const prototypeOf = Object.getPrototypeOf;
  const wrap = (object, name, kind) => {
    let holder = object;
    while (holder && !describe(holder, name)) holder = prototypeOf(holder);
    const property = holder && describe(holder, name);
    if (!property || typeof property.value !== "function") return;
    const original = property.value;
    // A method like the original: no prototype, not a constructor, the same name and length.
    const wrapped = { [name](...args) { ask(kind); return apply(original, this, args); } }[name];
    define(wrapped, "length", { value: original.length });
    define(holder, name, { value: wrapped, writable: property.writable, enumerable: property.enumerable,
                           configurable: property.configurable });
  };
  wrap(window, "print", "print");
  wrap(window, "open", "popup");
  if (typeof Clipboard === "function") {
    wrap(Clipboard.prototype, "read", "clipboard");
    wrap(Clipboard.prototype, "readText", "clipboard");
  }
  if (typeof Notification === "function") wrap(Notification, "requestPermission", "notifications");
}))";

}  // namespace celdor::platform
