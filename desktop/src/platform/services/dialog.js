// The file-chooser service's part of the page interface, thin wrappers over its operations.
// message, ask and confirm resolve true for OK / Yes; open and save resolve a path or null.
const options = (given) => (given && typeof given === "object" ? given : {});
const messageBox = (buttons) => (message, given) => {
  const { title, kind, okLabel, cancelLabel } = options(given);
  return invoke("dialog:message", { message, title, kind, buttons, ok: okLabel, cancel: cancelLabel });
};
celdor.dialog = {
  message: messageBox("ok"),
  ask: messageBox("yes_no"),
  confirm: messageBox("ok_cancel"),
  open: (given) => {
    const { title, directory, filters } = options(given);
    return invoke("dialog:open", { title, directory, filters });
  },
  save: (given) => {
    const { title, filters, filename } = options(given);
    return invoke("dialog:save", { title, filters, filename });
  },
};
