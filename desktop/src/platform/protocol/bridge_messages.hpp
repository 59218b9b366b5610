// What the UI process and the web processes say to each other: the names of their messages and
// the types of their parameters. The web-process half (web_extension/) and the UI-process half
// both read them from here, so that a change on one side cannot go unnoticed by the other.
//
// A document is named the same way everywhere: its address without the fragment ("" for a
// sandboxed document, which speaks for no site), the addresses of the documents that hold it from
// its parent up to the top ("" where one cannot be read), and its token.
#pragma once

namespace celdor::platform::protocol {

// A page call: command, document address, its ancestors, document token, whether the body is raw
// bytes, body (empty when it comes as a memory file). Answered by kReply.
inline constexpr const char* kInvoke = "celdor.invoke";
inline constexpr const char* kInvokeType = "(ssastbay)";
// Resolved or rejected, whether the payload is JSON text ending in NUL, payload. Laid out as GVariant
// lays this type out, a byte for each boolean and then the payload's bytes (the last member has no
// framing offset), which both halves write and read in place.
inline constexpr const char* kReply = "celdor.reply";
inline constexpr const char* kReplyType = "(bbay)";
// To a page: document token, handler key, event as JSON text.
inline constexpr const char* kEvent = "celdor.event";
inline constexpr const char* kEventType = "(tts)";
// A click, tap or key press of the user reached a document: address, ancestors, token.
inline constexpr const char* kGesture = "celdor.gesture";
inline constexpr const char* kGestureType = "(sast)";
// A document is about to ask the engine for something the UI process decides without being told
// who asks (kind below): kind, address, ancestors, token.
inline constexpr const char* kAsking = "celdor.asking";
inline constexpr const char* kAskingType = "(ssast)";
// The document under a context menu, set as the menu's user data: address, ancestors, token.
inline constexpr const char* kMenuDocumentType = "(sast)";

// Messages no handler of the page takes: the web process answers each, as unhandled, once it has
// read everything sent before it; an answer that does not come says the page is stuck.
inline constexpr const char* kCloseProbe = "celdor.close-probe";
inline constexpr const char* kAliveProbe = "celdor.alive-probe";

// What every web process is given as it starts: whether to install the page interface in every
// page, and the interface script.
inline constexpr const char* kExtensionSetupType = "(bs)";

// What a document asks for, in kAsking.
inline constexpr const char* kAskPrint = "print";
inline constexpr const char* kAskClipboard = "clipboard";
inline constexpr const char* kAskNotifications = "notifications";
// To open a window of its own (window.open, or a link meant for another window).
inline constexpr const char* kAskPopup = "popup";

}  // namespace celdor::platform::protocol
