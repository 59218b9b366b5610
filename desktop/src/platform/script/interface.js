// The page interface's factory. The web-process extension runs it in every frame with its native
// post(command, args, settle, split, caller) and postEmpty(command, settle, caller), for a call
// without arguments, and an object of its own, `same`; it installs window.celdor and returns
// deliver(key, value), which calls the document's callback `key`. The bundles (core.js first, then
// the services' scripts) take the place of the @bundles@ line, each in a block of its own, with
// `celdor`, `invoke`, `callback` and `forget` in scope.
(function (post, postEmpty, same) {
"use strict";
const celdor = {};
// post takes the name as UTF-8 up to a NUL: a name that is not a string, or one that would not come
// whole (a NUL ends it, a lone surrogate loses what follows it), is refused here, whole (a lone
// surrogate shown as U+FFFD), by the string functions as they were before any page ran. No granted
// name holds one.
const apply = Reflect.apply, wellFormed = String.prototype.isWellFormed, toWellFormed = String.prototype.toWellFormed;
const includes = String.prototype.includes;
const keys = Object.keys, defineProperty = Object.defineProperty, prototypeOf = Object.getPrototypeOf;
const objectPrototype = Object.prototype;
// A string this long goes beside its object as UTF-8, rather than escaped as JSON and parsed back:
// for a big document, that escaping and parsing is most of the call's cost. Only in a body that
// goes as a memory file (256 KiB, kInlinePayloadBytes); a character is at least a byte of UTF-8.
const longString = 65536, fileBody = 262144;
// Descriptors without a prototype, and no iterator: nothing a page sets on Object.prototype or
// Array.prototype takes part.
const member = (value) => ({ __proto__: null, value, writable: true, enumerable: true, configurable: true });
// A copy of a plain object without its long strings, and those: [copy, [name, text, name, text,
// ...]]; nothing for any other value. Each member is read once. A string JSON would carry
// otherwise (one with a lone surrogate, or with such a name) stays in the object, to be refused as
// before.
const withoutLongStrings = (args) => {
  if (args === null || typeof args !== "object" || prototypeOf(args) !== objectPrototype || args.toJSON !== undefined)
    return undefined;
  const names = keys(args), values = [], long = [];
  let longLength = 0;
  for (let i = 0; i < names.length; i++) {
    const name = names[i], value = args[name];
    const isLong = typeof value === "string" && value.length >= longString && apply(wellFormed, value, []) &&
        apply(wellFormed, name, []);
    defineProperty(values, i, member(value));
    defineProperty(long, i, member(isLong));
    if (isLong) longLength += value.length;
  }
  const split = longLength >= fileBody, copy = { __proto__: null }, parts = [];
  for (let i = 0; i < names.length; i++) {
    if (split && long[i]) {
      defineProperty(parts, parts.length, member(names[i]));
      defineProperty(parts, parts.length, member(values[i]));
    } else {
      defineProperty(copy, names[i], member(values[i]));
    }
  }
  return [copy, parts];
};
// Handed to post where there is nothing to hand: the engine raises, and reports with a stack trace,
// an exception for every undefined value a native function is given, even one it then ignores.
const none = Object.freeze({ __proto__: null });
// Who calls: this realm's own `document`, which no page can redefine or shadow. Once the extension
// has said it keeps that document's name, a call without arguments that finds the same document at
// the same address (as the engine's own getters tell, taken before any page ran) hands it `same`
// instead, and it names the call as before without reading the document again. The document is
// held weakly: this does not keep it alive once its realm has let it go.
Object.freeze(Object.setPrototypeOf(same, null));
const addressOf = Object.getOwnPropertyDescriptor(Document.prototype, "URL").get;
const NewWeakRef = WeakRef, deref = WeakRef.prototype.deref;
let named = null, namedAddress = "";
const callerNow = (current) =>
  current !== null && named !== null && apply(deref, named, []) === current &&
  apply(addressOf, current, []) === namedAddress ? same : current;
const remember = (current, caller, kept) => {
  if (!kept || current === null) named = null;
  else if (caller !== same) { named = new NewWeakRef(current); namedAddress = apply(addressOf, current, []); }
};
const invoke = (command, args) => new Promise((resolve, reject) => {
  if (typeof command !== "string") return reject("the command name must be a string");
  if (!apply(wellFormed, command, []))
    return reject("Command " + apply(toWellFormed, command, []) + " not allowed by ACL");
  if (apply(includes, command, ["\0"])) return reject("Command " + command + " not allowed by ACL");
  const settle = (ok, value) => (ok ? resolve : reject)(value);
  if (args === undefined) {
    const current = document, caller = callerNow(current);
    remember(current, caller, postEmpty(command, settle, caller));
    return;
  }
  let split;
  // A getter or proxy that throws does so again as the object is sent whole, and is reported as before.
  try { split = withoutLongStrings(args); } catch { split = undefined; }
  // Without long strings the copy goes as the body: the page's getters run once, as before. They
  // run in post too, after which the extension reads the caller: it is always handed the document.
  const current = document;
  if (!split) remember(current, current, post(command, args, settle, none, current));
  else if (split[1].length === 0) remember(current, current, post(command, split[0], settle, none, current));
  else remember(current, current, post(command, args, settle, split, current));
});
// Functions the application calls back later (event handlers), by key.
const callbacks = new Map();
let lastCallback = 0;
const callback = (fn) => { callbacks.set(++lastCallback, fn); return lastCallback; };
const forget = (key) => { callbacks.delete(key); };
const report = window.reportError;
/* @bundles@ */
const freeze = (object) => {
  for (const value of Object.values(object)) if (value && typeof value === "object") freeze(value);
  return Object.freeze(object);
};
Object.defineProperty(window, "celdor", { value: freeze(celdor), enumerable: false, writable: false, configurable: false });
// How the application reaches a callback; a handler's error is the page's, reported as such.
return (key, value) => {
  const fn = callbacks.get(key);
  if (fn) try { fn(value); } catch (error) { if (report) report(error); }
};
})
