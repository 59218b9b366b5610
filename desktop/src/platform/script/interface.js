// The page interface's factory. The web-process extension runs it in every frame with its native
// post(command, args, resolve, reject); it installs window.celdor and returns deliver(key, value),
// which calls the document's callback `key`. The bundles (core.js first, then the services'
// scripts) take the place of the @bundles@ line, each in a block of its own, with `celdor`,
// `invoke`, `callback` and `forget` in scope.
(function (post) {
"use strict";
const celdor = {};
// A name with a lone surrogate would lose what follows it on its way as UTF-8: it is refused
// whole here, shown with U+FFFD, by the string functions as they were before any page ran.
const apply = Reflect.apply, wellFormed = String.prototype.isWellFormed, toWellFormed = String.prototype.toWellFormed;
const invoke = (command, args) => new Promise((resolve, reject) => {
  if (typeof command === "string" && !apply(wellFormed, command, []))
    return reject("Command " + apply(toWellFormed, command, []) + " not allowed by ACL");
  post(command, args, resolve, reject);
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
