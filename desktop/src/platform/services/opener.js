// The opener service's part of the page interface, and its link handler.
celdor.opener = {
  openUrl: (url) => invoke("opener:open_url", { url }),
  revealItemInDir: (paths) => invoke("opener:reveal_item_in_dir", { paths: Array.isArray(paths) ? paths : [paths] }),
};

// A link meant for another window (target "_blank", or Ctrl or Shift held) whose address the
// desktop opens better than this window: a plain primary click that the page has not handled.
// One whose page keeps its opener (rel="opener") is left to the engine: it asks for a window.
const externalSchemes = ["http:", "https:", "mailto:", "tel:"];
window.addEventListener("click", (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
  if (!link || !link.href) return;
  if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
  // A page that wants its answer back (a login): the program's own window, if the page may have one.
  if (link.target === "_blank" && link.relList.contains("opener") && !event.ctrlKey && !event.shiftKey) return;
  let url;
  try {
    url = new URL(link.href);
  } catch {
    return;
  }
  if (!externalSchemes.includes(url.protocol)) return;
  event.preventDefault();
  // Refused for pages the permission layer does not admit: then nothing opens.
  invoke("opener:open_url", { url: url.href }).catch(() => {});
});
