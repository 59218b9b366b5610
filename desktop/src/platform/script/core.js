// The framework's part of the page interface. It runs inside the interface factory, where
// `celdor` (what pages see as window.celdor), `invoke(command, args)`, `callback(fn)` and
// `forget(key)` are in scope. Sizes and positions are in physical pixels.
celdor.invoke = invoke;

celdor.app = {
  getName: () => invoke("app:name"),
  getVersion: () => invoke("app:version"),
  getIdentifier: () => invoke("app:identifier"),
  getFrameworkVersion: () => invoke("app:framework_version"),
};

// listen(event, handler) resolves with a function that stops listening; the handler receives
// {event, id, payload}. Listening lasts as long as the document.
const listen = async (event, handler) => {
  if (typeof handler !== "function") throw new TypeError("the event handler must be a function");
  const key = callback(handler);
  let id;
  try {
    id = await invoke("event:listen", { event, handler: key });
  } catch (error) {
    forget(key);
    throw error;
  }
  return () => {
    forget(key);
    return invoke("event:unlisten", { event, id });
  };
};
const once = async (event, handler) => {
  let stop = null;
  let heard = false;
  stop = await listen(event, (message) => {
    if (heard) return;
    heard = true;
    if (stop) stop();
    handler(message);
  });
  if (heard) stop();
  return stop;
};
celdor.event = {
  listen,
  once,
  emit: (event, payload) => invoke("event:emit", { event, payload }),
  emitTo: (target, event, payload) => invoke("event:emit_to", { target, event, payload }),
  DRAG_ENTER: "celdor://drag-enter",
  DRAG_OVER: "celdor://drag-over",
  DRAG_DROP: "celdor://drag-drop",
  DRAG_LEAVE: "celdor://drag-leave",
};

const query = (operation) => () => invoke("window:" + operation);
celdor.window = {
  list: query("list_windows"),
  scaleFactor: query("scale_factor"),
  innerPosition: query("inner_position"),
  outerPosition: query("outer_position"),
  innerSize: query("inner_size"),
  outerSize: query("outer_size"),
  title: query("title"),
  theme: query("theme"),
  isFullscreen: query("is_fullscreen"),
  isMinimized: query("is_minimized"),
  isMaximized: query("is_maximized"),
  isFocused: query("is_focused"),
  isDecorated: query("is_decorated"),
  isResizable: query("is_resizable"),
  isMaximizable: query("is_maximizable"),
  isMinimizable: query("is_minimizable"),
  isClosable: query("is_closable"),
  isVisible: query("is_visible"),
  isEnabled: query("is_enabled"),
  isAlwaysOnTop: query("is_always_on_top"),
  currentMonitor: query("current_monitor"),
  primaryMonitor: query("primary_monitor"),
  availableMonitors: query("available_monitors"),
  monitorFromPoint: (x, y) => invoke("window:monitor_from_point", { x, y }),
  toggleMaximize: query("internal_toggle_maximize"),
  // Files dragged onto the window: handler({type: "enter" | "over" | "drop" | "leave", paths,
  // position}). Resolves with a function that stops listening.
  onDragDropEvent: async (handler) => {
    const types = { [celdor.event.DRAG_ENTER]: "enter", [celdor.event.DRAG_OVER]: "over",
                    [celdor.event.DRAG_DROP]: "drop", [celdor.event.DRAG_LEAVE]: "leave" };
    const stops = await Promise.all(Object.keys(types).map((name) =>
      listen(name, ({ payload }) => handler({ type: types[name], ...(payload || {}) }))));
    return () => Promise.all(stops.map((stop) => stop()));
  },
};

celdor.webview = {
  list: () => invoke("webview:list_webviews"),
  position: () => invoke("webview:webview_position"),
  size: () => invoke("webview:webview_size"),
};

celdor.path = {
  resolveDirectory: (directory, path) => invoke("path:resolve_directory", { directory, path }),
  resolve: (...paths) => invoke("path:resolve", { paths }),
  normalize: (path) => invoke("path:normalize", { path }),
  join: (...paths) => invoke("path:join", { paths }),
  dirname: (path) => invoke("path:dirname", { path }),
  extname: (path) => invoke("path:extname", { path }),
  basename: (path, ext) => invoke("path:basename", { path, ext }),
  isAbsolute: (path) => invoke("path:is_absolute", { path }),
};
