// The page both programs load from the bench's PageServer. It times its own calls, so the
// figures are what a page sees, and tells the bench by requesting addresses:
//   /before                  a document step is about to start (the bench resets the peak)
//   /figure/<name>/<value>   one figure (ms, or calls a second)
//   /done, /error/<message>  the end
#pragma once

namespace celdor::bench {

// Runs one of two timed loops inside the page, chosen by the query's mode, and awaits each report
// before going on, so /done or /error is requested last. The calls loop has one call in flight at
// a time, so its rate is close to the inverse of the mean round trip; its percentiles index the
// sorted times, so n = 1000 reads entries 500 and 990. The documents loop saves and reads back
// each size through one path and compares the text outside the timed steps. A throw or a rejected
// call ends either loop through /error.
inline constexpr const char* kBenchPage = R"html(<!DOCTYPE html>
<meta charset="utf-8"><title>bench</title>
<script>
"use strict";
const query = new URLSearchParams(location.search);
// The same loop drives every side: the program's bridge when the page has one, else the message
// handler with reply that celdor-bench-baseline gave it (--bare answers a number to the bare name,
// --named the command named with its arguments). Each is looked up once, before any call. With
// loop=alone nothing leaves the page: each call is an answered promise, the loop's own ceiling.
const bridge = window.celdor, handlers = window.webkit && window.webkit.messageHandlers;
const bare = handlers && handlers.bare, named = handlers && handlers.named;
const alone = query.get("loop") === "alone";
const call = alone ? () => Promise.resolve(1)
  : bridge ? (name, args) => bridge.invoke(name, args)
  : bare ? (name) => bare.postMessage(name)
  : (name, args) => named.postMessage({ name, args });
const tell = (path) => fetch(path, { cache: "no-store" });
const figure = (name, value) => tell(`/figure/${name}/${value.toFixed(4)}`);

async function calls() {
  const n = Number(query.get("n"));
  // A fresh process: the first calls pay for compiling the loop and the bridge's first use.
  for (let i = 0; i < Number(query.get("warmup")); i++) await call("get_server_url");
  const answer = await call("get_server_url");
  const answered = alone || bare ? answer === 1 : typeof answer === "string" && answer.startsWith("http");
  if (!answered) throw new Error(`get_server_url answered ${answer}`);
  const times = new Float64Array(n);
  const start = performance.now();
  for (let i = 0; i < n; i++) {
    const t0 = performance.now();
    await call("get_server_url");
    times[i] = performance.now() - t0;
  }
  const total = performance.now() - start;
  times.sort();
  await figure("rate", (n * 1000) / total);
  await figure("p50", times[Math.floor(n * 0.5)]);
  await figure("p99", times[Math.floor(n * 0.99)]);
}

async function step(name, action) {
  await tell("/before");  // answered once the bench has reset the program's peak
  const t0 = performance.now();
  const result = await action();
  await figure(name, performance.now() - t0);
  return result;
}

async function documents() {
  const path = query.get("dir") + "/document.md";
  // Mixed ASCII and multi-byte text, as a French table document has.
  const line = "| Ligne | Données été | Prix € | ✓ | naïve 🚀 | 12345 |\n";
  const lineBytes = new TextEncoder().encode(line).length;
  for (const mib of query.get("sizes").split(",").map(Number)) {
    const text = line.repeat(Math.floor((mib * 1048576) / lineBytes));
    await step(`save-${mib}`, () => call("write_text_file", { path, content: text }));
    const back = await step(`read-${mib}`, () => call("read_text_file", { path }));
    if (back !== text) throw new Error(`the ${mib} MiB document read back differs`);
  }
}

(query.get("mode") === "calls" ? calls() : documents()).then(
  () => tell("/done"),
  (error) => tell("/error/" + encodeURIComponent(String(error))));
</script>
)html";

}  // namespace celdor::bench
