// The small scripts the web process runs in every document before any script of the page's: two
// by which it learns who asks, each a function of one native function that names the running
// document to the UI process, and one that readies the word under a context menu for the spell
// checker.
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

// Run in the program's own script world: a right-click in an editable field with no text selected
// selects the word under the pointer before the engine builds its menu, whose "ignore" and "learn"
// items act on the selection and are greyed out without one. The caret the right-click placed, or
// the point's caret outside text fields, says which word.
inline constexpr const char* kWordUnderMenuScript = R"((function () {
  "use strict";
  const letter = /[\p{L}\p{M}\p{N}'’-]/u;
  const wordAround = (text, offset) => {
    let start = offset, end = offset;
    while (start > 0 && letter.test(text[start - 1])) --start;
    while (end < text.length && letter.test(text[end])) ++end;
    return start < end ? [start, end] : null;
  };
  const isTextField = (node) => (node instanceof HTMLTextAreaElement) ||
    (node instanceof HTMLInputElement && /^(text|search|email|url|tel)?$/.test(node.type));
  addEventListener("contextmenu", (event) => {
    if (!event.isTrusted) return;
    const target = event.target;
    if (isTextField(target)) {
      if (target.readOnly || target.disabled || target.selectionStart !== target.selectionEnd) return;
      const word = wordAround(target.value, target.selectionStart);
      if (word) target.setSelectionRange(word[0], word[1]);
      return;
    }
    if (!(target instanceof HTMLElement) || !target.isContentEditable) return;
    const selection = getSelection();
    if (!selection || (selection.rangeCount && !selection.isCollapsed)) return;
    const caret = document.caretRangeFromPoint(event.clientX, event.clientY);
    if (!caret || caret.startContainer.nodeType !== Node.TEXT_NODE) return;
    const word = wordAround(caret.startContainer.data, caret.startOffset);
    if (word) selection.setBaseAndExtent(caret.startContainer, word[0], caret.startContainer, word[1]);
  }, { capture: true });
}))";

}  // namespace celdor::platform
