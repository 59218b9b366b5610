// The web-process half of the script bridge. It installs the page interface in every frame and
// sends each call to the UI process together with the address of the document that made it, as
// the engine knows it: a page's script has no say in it.
//
// It also hands the events that the UI process sends to the one document that listens to them:
// each document in a frame gets a token of its own, which travels with its calls, so that a
// listener registered by one document is never called in another, not even in the next document
// of the same frame.
//
// It tells the UI process who asks for what the engine asks it without saying who: which document
// the user's click or key press reached, which document is about to print or read the clipboard,
// and which document lies under a context menu. The messages are those of protocol/bridge_messages.hpp.
#include <gio/gunixfdlist.h>
#include <jsc/jsc.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <array>
#include <cstring>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bridge/call_limits.hpp"
#include "platform/bridge/payload_file.hpp"
#include "platform/core/glib_data.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/core/variant_types.hpp"
#include "platform/protocol/bridge_messages.hpp"
#include "platform/web_extension/answer_turn.hpp"
#include "platform/web_extension/asking_script.hpp"
#include "platform/web_extension/document_name.hpp"

namespace {

using celdor::platform::adopt;
using celdor::platform::adopt_variant;
using celdor::platform::GBytesPtr;
using celdor::platform::GCharPtr;
using celdor::platform::GErrorPtr;
using celdor::platform::GObjectPtr;
using celdor::platform::GVariantPtr;
using celdor::platform::retain;
namespace protocol = celdor::platform::protocol;

// The interface of one document: where its calls come from and how to reach its handlers.
struct Document {
  guint64 page_id;
  GObjectPtr<JSCValue> deliver;  // deliver(handler key, event)
  GObjectPtr<JSCValue> same;     // what the interface hands post for a caller named before (see post)
  // Kept while the interface lives, so that nothing is made again for each call: an undefined value
  // (the engine finds its holder for each call's result rather than making one), the document's
  // token as a message member, who its calls come from and its last command's name.
  GObjectPtr<JSCValue> undefined;
  GVariantPtr token;
  celdor::platform::CallerName caller = {};
  std::string last_command = {};
  GVariantPtr command = {};
  std::optional<celdor::platform::AnswerTurn> answer_turn = {};  // where what waits on its answers runs
  // The message of its last call without arguments, sent again as it is (the engine reads a
  // message it is handed, it does not take it over) while it would be made of the same members:
  // the same command's name from the same caller's name, held here so that none of them goes, and
  // another takes its place, while they are compared.
  GObjectPtr<WebKitUserMessage> empty_call = {};
  std::array<GVariantPtr, 3> empty_call_members = {};

  GVariant* command_member(const char* name) {
    if (!command || last_command != name) {
      last_command = name;
      command = celdor::platform::adopt_variant(g_variant_new_string(name));
    }
    return command.get();
  }

  WebKitUserMessage* empty_call_message(GVariant* command_name, const celdor::platform::CallerName::Parts& caller);
};

// What the extension keeps while its web process lives. Made once and never destroyed: the
// engine's values held here must not be released as the process exits, when the engine itself
// may already have gone.
struct Extension {
  WebKitWebExtension* extension;                   // lives as long as the process
  bool install_interface;                          // whether pages get window.celdor
  std::string interface_script;                    // "(function (post) { ...; return deliver; })"
  WebKitScriptWorld* own_world;                    // where the program's listeners live, apart from the page's
  std::map<guint64, Document> documents;           // by token
  std::map<WebKitFrame*, guint64> frame_document;  // each frame's current document
};

Extension* extension_state = nullptr;  // set once, when the interface is to be installed

// Tokens name documents across every web process of the view: this process's id keeps them apart.
guint64 new_document_token() {
  static guint32 counter = 0;
  return (static_cast<guint64>(getpid()) << 32) | ++counter;
}

void on_frame_gone(gpointer, GObject* frame) {
  auto& frames = extension_state->frame_document;
  auto it = frames.find(reinterpret_cast<WebKitFrame*>(frame));
  if (it == frames.end()) return;
  extension_state->documents.erase(it->second);
  frames.erase(it);
}

// What the native entry point of one document's interface needs to know.
struct PostTarget {
  guint64 page_id;
  guint64 document;
};

// The name of the document whose script runs now (document_name.hpp); an empty one when there is
// none. A frame's own address is no substitute: while a navigation swaps processes, the page left
// behind keeps running its timers although its frame already names the next address. Nothing when
// its address is longer than a call may carry: then only its length is set in `too_long`.
std::optional<celdor::platform::DocumentName> calling_document(std::size_t* too_long) {
  WebKitDOMDocument* document = celdor::platform::running_document();
  if (!document) return celdor::platform::DocumentName{};
  return celdor::platform::name_document(document, too_long);
}

// Sends the UI process a message about the running document, which wants no answer.
void tell_view(guint64 page_id, const char* name, GVariant* params) {
  WebKitWebPage* page = webkit_web_extension_get_page(extension_state->extension, page_id);
  if (!page) {
    adopt_variant(params);  // nobody to take it: it goes at once
    return;
  }
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(name, params), nullptr, nullptr, nullptr);
}

// Says what the exception pending in `context`, if any, was and clears it: a failure in a script
// of ours never goes without a word. True when there was one.
bool report_exception(JSCContext* context, const char* what) {
  JSCException* exception = jsc_context_get_exception(context);
  if (!exception) return false;
  g_warning("%s: %s", what, jsc_exception_get_message(exception));
  jsc_context_clear_exception(context);
  return true;
}

std::string_view bytes_view(GBytes* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return {data ? data : "", size};
}

// A call on its way to the application: how to settle its promise when the answer comes, through
// the interface's settle(ok, value), which resolves it or rejects it, and the document it came from.
struct PendingCall {
  GObjectPtr<JSCValue> settle;
  guint64 document;
};

void settle_call(JSCValue* settle, bool ok, JSCValue* value) {
  adopt(jsc_value_function_call(settle, G_TYPE_BOOLEAN, ok ? TRUE : FALSE, JSC_TYPE_VALUE, value,
                                G_TYPE_NONE));  // its result goes at once
  report_exception(jsc_value_get_context(settle), "a call's promise could not be settled");
}

// A short text without a NUL goes to the page as a C string, ended on the stack: the engine makes
// it a string of the page's at once, with nothing made to hold it on the way.
bool settle_call_with_short_text(JSCValue* settle, bool ok, std::string_view text) {
  constexpr std::size_t kShortText = 4096;
  if (text.size() > kShortText || text.find('\0') != std::string_view::npos ||
      !g_utf8_validate_len(text.data(), static_cast<gssize>(text.size()), nullptr))
    return false;
  std::array<char, kShortText + 1> terminated;
  text.copy(terminated.data(), text.size());
  terminated[text.size()] = '\0';
  adopt(jsc_value_function_call(settle, G_TYPE_BOOLEAN, ok ? TRUE : FALSE, G_TYPE_STRING, terminated.data(),
                                G_TYPE_NONE));  // its result goes at once
  report_exception(jsc_value_get_context(settle), "a call's promise could not be settled");
  return true;
}

// Settles with `text` as a string of the page's, made from the bytes as they are.
void settle_call_with_text(JSCValue* settle, bool ok, GBytes* text) {
  if (settle_call_with_short_text(settle, ok, bytes_view(text))) return;
  auto value = adopt(jsc_value_new_string_from_bytes(jsc_value_get_context(settle), text));
  settle_call(settle, ok, value.get());
}

void reject_with(JSCValue* settle, std::string_view message) {
  if (settle_call_with_short_text(settle, false, message)) return;
  GBytesPtr bytes(g_bytes_new(message.data(), message.size()));
  settle_call_with_text(settle, false, bytes.get());
}

// A big answer's bytes, mapped from the sealed memory file that came with it; null when there is
// none.
GBytesPtr mapped_payload(WebKitUserMessage* reply) {
  GUnixFDList* files = webkit_user_message_get_fd_list(reply);
  if (!files || g_unix_fd_list_get_length(files) != 1) return nullptr;
  celdor::platform::PayloadFile file(g_unix_fd_list_get(files, 0, nullptr));
  if (!file) return nullptr;
  const auto size = celdor::platform::payload_file_size(file.get());
  if (!size || *size == 0) return nullptr;
  auto mapped = celdor::platform::PayloadMapping::map(file.get(), *size);
  if (!mapped) return nullptr;
  // The bytes keep the mapping until their last reference goes.
  auto held = std::make_unique<celdor::platform::PayloadMapping>(std::move(*mapped));
  const std::string_view bytes = held->bytes();
  auto [mapping, unmap] = celdor::platform::owned_data(std::move(held));
  return GBytesPtr(g_bytes_new_with_free_func(bytes.data(), bytes.size(), unmap, mapping));
}

// Settles `call` with what `reply` says.
void settle_reply(const PendingCall& call, WebKitUserMessage* reply, const GError* error) {
  JSCValue* settle = call.settle.get();
  GVariant* params = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  // Read in place: two booleans, a byte each, then the payload, which as the last member needs no
  // framing offset, so that nothing is copied or made for the members.
  GBytesPtr whole(params ? g_variant_get_data_as_bytes(params) : nullptr);
  gsize length = 0;
  const auto* members = whole ? static_cast<const guint8*>(g_bytes_get_data(whole.get(), &length)) : nullptr;
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(protocol::kReplyType)) || length < 2)
    return reject_with(settle, error ? error->message : "malformed answer from the application");
  const bool resolved = members[0] != 0, is_json = members[1] != 0;
  GBytesPtr bytes = length == 2 ? mapped_payload(reply) : nullptr;
  if (!bytes) bytes.reset(g_bytes_new_from_bytes(whole.get(), 2, length - 2));
  if (!is_json) return settle_call_with_text(settle, resolved, bytes.get());
  JSCContext* context = jsc_value_get_context(settle);
  const std::string_view text = bytes_view(bytes.get());
  GObjectPtr<JSCValue> value;
  if (!text.empty() && text.back() == '\0') value = adopt(jsc_value_new_from_json(context, text.data()));
  report_exception(context, "an answer from the application is not JSON");
  if (value) {
    settle_call(settle, resolved, value.get());
  } else {
    reject_with(settle, "malformed answer from the application");
  }
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  const auto call = celdor::platform::take_callback_data<PendingCall>(data);
  GError* raw_error = nullptr;
  auto reply = adopt(webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &raw_error));
  GErrorPtr error(raw_error);
  settle_reply(*call, reply.get(), error.get());
  // What waited on the answer runs now, while the reply is still held: it goes afterwards.
  auto known = extension_state->documents.find(call->document);
  if (known == extension_state->documents.end()) return;
  if (auto& turn = known->second.answer_turn) turn->end();
}

// The call body: raw bytes for an ArrayBuffer or typed array, JSON text for anything else.
// Returns null (and sets `error`) when the value cannot be serialised.
GBytesPtr encode_body(JSCValue* args, gboolean* is_bytes, std::string* error) {
  *is_bytes = FALSE;
  if (jsc_value_is_undefined(args)) return GBytesPtr(g_bytes_new_static("{}", 2));
  // Bytes are measured before they are copied.
  if (jsc_value_is_array_buffer(args) || jsc_value_is_typed_array(args)) {
    gsize size = 0;
    gpointer data = nullptr;
    if (jsc_value_is_array_buffer(args)) {
      data = jsc_value_array_buffer_get_data(args, &size);
    } else {
      gsize length = 0;
      data = jsc_value_typed_array_get_data(args, &length);
      size = jsc_value_typed_array_get_size(args);
    }
    if (size > celdor::platform::kMaxCallBodyBytes) {
      *error = celdor::platform::body_too_large_message(size);
      return nullptr;
    }
    *is_bytes = TRUE;
    return GBytesPtr(g_bytes_new(data, size));
  }
  JSCContext* context = jsc_value_get_context(args);
  GCharPtr json(jsc_value_to_json(args, 0));
  if (JSCException* exception = jsc_context_get_exception(context)) {
    *error = std::string("the arguments cannot be sent: ") + jsc_exception_get_message(exception);
    jsc_context_clear_exception(context);
    return nullptr;
  }
  if (!json) return GBytesPtr(g_bytes_new_static("null", 4));  // functions and other values without JSON form
  const std::size_t size = std::strlen(json.get());
  if (size > celdor::platform::kMaxCallBodyBytes) {
    *error = celdor::platform::body_too_large_message(size);
    return nullptr;
  }
  return GBytesPtr(g_bytes_new_take(json.release(), size));
}

// A big object whose long strings the interface has set apart (split is [copy without them,
// [name, text, ...]]), written to a sealed memory file in the form the UI process joins back: the
// copy's JSON, a NUL, the JSON list of [name, size in bytes], a NUL, the strings' UTF-8 one after
// the other. The strings are never escaped, nor joined into one body: each goes from the engine's
// UTF-8 straight into the file. No file when the form would go inline anyway or none can be made:
// the caller then sends the object as JSON, whole, as any other.
std::expected<celdor::platform::PayloadFile, std::string> write_string_parts(JSCValue* split) {
  using celdor::platform::kMaxCallBodyBytes;
  auto copy = adopt(jsc_value_object_get_property_at_index(split, 0));
  auto parts = adopt(jsc_value_object_get_property_at_index(split, 1));
  if (!copy || !parts || !jsc_value_is_object(copy.get()) || !jsc_value_is_array(parts.get())) return {};
  gboolean is_bytes = FALSE;
  std::string error;
  GBytesPtr object = encode_body(copy.get(), &is_bytes, &error);
  if (!object) return std::unexpected(error);

  auto length = adopt(jsc_value_object_get_property(parts.get(), "length"));
  const gint32 count = length ? jsc_value_to_int32(length.get()) : 0;
  std::string list = "[";
  std::vector<GBytesPtr> texts;
  std::size_t total = g_bytes_get_size(object.get()) + 2;  // and the two NULs
  for (gint32 i = 0; i + 1 < count; i += 2) {
    auto name = adopt(jsc_value_object_get_property_at_index(parts.get(), static_cast<guint>(i)));
    auto text = adopt(jsc_value_object_get_property_at_index(parts.get(), static_cast<guint>(i) + 1));
    if (!name || !text || !jsc_value_is_string(name.get()) || !jsc_value_is_string(text.get())) return {};
    // The name as the engine's own JSON writes it: quotes, backslashes and control characters escaped.
    const GCharPtr name_json(jsc_value_to_json(name.get(), 0));
    if (!name_json) return {};
    GBytesPtr text_bytes(jsc_value_to_string_as_bytes(text.get()));
    const std::size_t size = g_bytes_get_size(text_bytes.get());
    list += list.size() > 1 ? ",[" : "[";
    list += name_json.get();
    list += ',' + std::to_string(size) + ']';
    total += size;
    // Past the limit the call is refused: only the sizes are kept, to say by how much.
    if (total + list.size() + 1 <= kMaxCallBodyBytes) texts.push_back(std::move(text_bytes));
  }
  list += ']';
  total += list.size();
  if (total > kMaxCallBodyBytes) return std::unexpected(celdor::platform::body_too_large_message(total));
  if (total < celdor::platform::kInlinePayloadBytes) return {};

  std::vector<std::string_view> pieces{bytes_view(object.get()), std::string_view("\0", 1), list,
                                       std::string_view("\0", 1)};
  for (const auto& text : texts) pieces.push_back(bytes_view(text.get()));
  return celdor::platform::write_payload_file(pieces);
}

// Message members every call may share, made once and only referenced by each message: the two
// answers to "is the body raw bytes?", and the body of a call without arguments, the empty object
// as JSON writes it.
GVariant* shared_boolean(bool value) {
  static GVariant* const members[] = {g_variant_ref_sink(g_variant_new_boolean(FALSE)),
                                      g_variant_ref_sink(g_variant_new_boolean(TRUE))};
  return members[value ? 1 : 0];
}

GVariant* empty_object_body() {
  static GVariant* const body =
      g_variant_ref_sink(g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "{}", 2, sizeof(char)));
  return body;
}

WebKitUserMessage* Document::empty_call_message(GVariant* command_name,
                                                const celdor::platform::CallerName::Parts& caller) {
  const std::array<GVariant*, 3> changing = {command_name, caller.address, caller.ancestors};
  bool same = static_cast<bool>(empty_call);
  for (std::size_t i = 0; same && i < changing.size(); ++i) same = empty_call_members[i].get() == changing[i];
  if (same) return empty_call.get();
  for (std::size_t i = 0; i < changing.size(); ++i) empty_call_members[i].reset(g_variant_ref(changing[i]));
  // In the order of protocol::kInvokeType.
  GVariant* const members[] = {command_name, caller.address,        caller.ancestors,
                               token.get(),  shared_boolean(false), empty_object_body()};
  empty_call = celdor::platform::sink(
      webkit_user_message_new(protocol::kInvoke, g_variant_new_tuple(members, G_N_ELEMENTS(members))));
  return empty_call.get();
}

// A call's body on its way: raw bytes or JSON text, or the file that holds a big one; none for a
// call without arguments, which sends the empty object as JSON would write it.
struct CallBody {
  gboolean is_bytes = FALSE;
  GBytesPtr bytes;
  celdor::platform::PayloadFile file;
};

// Sends `command` from the interface of `target`, with `body`, to the UI process, whose answer
// `settle` gets; `document` names the caller (see post). Returns whether the caller's name is kept
// for the calls that follow.
bool send_call(const PostTarget& target, WebKitWebPage* page, const char* command, JSCValue* settle, JSCValue* document,
               std::optional<CallBody> body) {
  auto known = extension_state->documents.find(target.document);
  Document* own = known != extension_state->documents.end() ? &known->second : nullptr;
  celdor::platform::CallerName read_once;
  celdor::platform::CallerName& names = own ? own->caller : read_once;
  std::size_t too_long = 0;
  std::optional<celdor::platform::CallerName::Parts> caller;
  // Only a call without arguments may be named from before (see post).
  if (own && !body && document == own->same.get()) {
    caller = names.kept();
    // Told so without a name kept: the document is read from the engine, as the realm reads it.
    if (!caller)
      caller = names.of(adopt(jsc_context_get_value(jsc_context_get_current(), "document")).get(), &too_long);
  } else {
    caller = names.of(document, &too_long);
  }
  if (!caller) {
    reject_with(settle, celdor::platform::address_too_long_message(too_long));
    return false;
  }
  // A big body goes in a sealed memory file, the message carrying an empty one.
  if (body && body->bytes && g_bytes_get_size(body->bytes.get()) >= celdor::platform::kInlinePayloadBytes)
    body->file = celdor::platform::write_payload_file(bytes_view(body->bytes.get()));
  GObjectPtr<GUnixFDList> files;
  if (body && body->file) {
    const int fd = body->file.release();
    files = adopt(g_unix_fd_list_new_from_array(&fd, 1));  // takes the descriptor
    body->bytes.reset(g_bytes_new_static("", 0));
  }
  // Floating, each taken by the next: the members by the parameters (the kept ones, which are not,
  // only referenced), those by the message, and the message by the send.
  GVariant* params = nullptr;
  WebKitUserMessage* message = nullptr;
  if (own && !body) {
    message = own->empty_call_message(own->command_member(command), *caller);  // kept, only referenced
  } else {
    GVariant* members[] = {
        own ? own->command_member(command) : g_variant_new_string(command),
        caller->address,
        caller->ancestors,
        own ? own->token.get() : g_variant_new_uint64(target.document),
        shared_boolean(body && body->is_bytes),
        body ? g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, body->bytes.get(), TRUE) : empty_object_body()};
    params = g_variant_new_tuple(members, G_N_ELEMENTS(members));
  }
  if (!message)
    message = files ? webkit_user_message_new_with_fd_list(protocol::kInvoke, params, files.get())
                    : webkit_user_message_new(protocol::kInvoke, params);
  auto call = std::make_unique<PendingCall>(retain(settle), target.document);
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply,
                                       celdor::platform::callback_data(std::move(call)));
  return own && names.kept();
}

// The page of a call's interface, looked up by identifier: the page may have closed while a script
// still holds the interface.
WebKitWebPage* page_of(const PostTarget& target) {
  return webkit_web_extension_get_page(extension_state->extension, target.page_id);
}

// post(command, args, settle, split, document) and post_empty(command, settle, document), for a call
// without arguments: the native entry points of the page interface. `command` comes as UTF-8 up
// to a NUL: the interface has refused, whole, every name that is not a string or that would not
// come whole. `settle(ok, value)` ends the call; `split` is `args` with its long strings set apart
// (see write_string_parts). `document` is what the interface's own realm reads as `document`,
// where it runs now: the same document the engine would name for it, as no page can redefine or
// shadow `document`; or, for a call without arguments (nothing of the page's runs between the
// interface's look and this one), `same` (Document::same) when the interface has found it to be
// the same document, at the same address, as at the last call whose answer was true: the name kept
// then is its name still. The answer says whether the caller's name is kept for the calls that
// follow.
gboolean post(const char* command, JSCValue* args, JSCValue* settle, JSCValue* split, JSCValue* document,
              gpointer data) {
  const auto& target = *static_cast<const PostTarget*>(data);
  WebKitWebPage* page = page_of(target);
  if (!page || !command || !jsc_value_is_function(settle)) return FALSE;
  CallBody body;
  if (jsc_value_is_array(split)) {
    auto parts_file = write_string_parts(split);
    if (!parts_file) {
      reject_with(settle, parts_file.error());
      return FALSE;
    }
    body.file = std::move(*parts_file);
  }
  if (!body.file) {
    std::string error;
    body.bytes = encode_body(args, &body.is_bytes, &error);
    if (!body.bytes) {
      reject_with(settle, error);
      return FALSE;
    }
  }
  return send_call(target, page, command, settle, document, std::move(body));
}

gboolean post_empty(const char* command, JSCValue* settle, JSCValue* document, gpointer data) {
  const auto& target = *static_cast<const PostTarget*>(data);
  WebKitWebPage* page = page_of(target);
  if (!page || !command || !jsc_value_is_function(settle)) return FALSE;
  return send_call(target, page, command, settle, document, std::nullopt);
}

// tell(): the user's gesture reached the running document.
void on_gesture(gpointer data) {
  const auto* target = static_cast<const PostTarget*>(data);
  std::size_t too_long = 0;
  const auto document = calling_document(&too_long);
  if (!document) return;
  tell_view(target->page_id, protocol::kGesture,
            g_variant_new("(@s@ast)", celdor::platform::address_variant(*document),
                          celdor::platform::ancestors_variant(*document), target->document));
}

// ask(kind): the running document is about to ask the engine for `kind`.
void on_ask(JSCValue* kind, gpointer data) {
  const auto* target = static_cast<const PostTarget*>(data);
  if (!jsc_value_is_string(kind)) return;
  GCharPtr kind_text(jsc_value_to_string(kind));
  std::size_t too_long = 0;
  auto document = calling_document(&too_long);
  if (!document) document.emplace();  // too long to name: it speaks for no site
  tell_view(target->page_id, protocol::kAsking,
            g_variant_new("(s@s@ast)", kind_text.get(), celdor::platform::address_variant(*document),
                          celdor::platform::ancestors_variant(*document), target->document));
}

// Runs `script`, a function of one native function, in `context` with a native function `callback`
// that knows the document. Returns what the script's function returned.
GObjectPtr<JSCValue> run_with_native(JSCContext* context, std::string_view script, const char* source,
                                     GCallback callback, guint parameters, const PostTarget& target) {
  auto [data, drop_data] = celdor::platform::owned_data(std::make_unique<PostTarget>(target));
  GObjectPtr<JSCValue> native =
      parameters == 0
          ? adopt(jsc_value_new_function(context, nullptr, callback, data, drop_data, G_TYPE_NONE, 0))
          : adopt(jsc_value_new_function(context, nullptr, callback, data, drop_data, G_TYPE_NONE, 1, JSC_TYPE_VALUE));
  auto factory = adopt(
      jsc_context_evaluate_with_source_uri(context, script.data(), static_cast<gssize>(script.size()), source, 1));
  GObjectPtr<JSCValue> result;
  if (factory && jsc_value_is_function(factory.get()))
    result = adopt(jsc_value_function_call(factory.get(), JSC_TYPE_VALUE, native.get(), G_TYPE_NONE));
  report_exception(context, source);
  return result;
}

// Runs `script`, a function of nothing, in `context`.
void run_plain(JSCContext* context, std::string_view script, const char* source) {
  auto factory = adopt(
      jsc_context_evaluate_with_source_uri(context, script.data(), static_cast<gssize>(script.size()), source, 1));
  if (factory && jsc_value_is_function(factory.get()))
    adopt(jsc_value_function_call(factory.get(), G_TYPE_NONE));  // its result goes at once
  report_exception(context, source);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  Extension& extension = *extension_state;
  auto context = adopt(webkit_frame_get_js_context_for_script_world(frame, world));

  // A new document in the frame: the one before it no longer gets any event.
  if (auto it = extension.frame_document.find(frame); it != extension.frame_document.end()) {
    extension.documents.erase(it->second);
  } else {
    g_object_weak_ref(G_OBJECT(frame), on_frame_gone, nullptr);
  }
  const guint64 token = new_document_token();
  extension.frame_document[frame] = token;
  const PostTarget target{webkit_web_page_get_id(page), token};

  auto own_context = adopt(webkit_frame_get_js_context_for_script_world(frame, extension.own_world));
  run_with_native(own_context.get(), celdor::platform::kGestureScript, "celdor://localhost/gestures.js",
                  G_CALLBACK(on_gesture), 0, target);
  run_with_native(own_context.get(), celdor::platform::kNewWindowLinkScript, "celdor://localhost/new-window-links.js",
                  G_CALLBACK(on_ask), 1, target);
  run_with_native(context.get(), celdor::platform::kAskingScript, "celdor://localhost/asking.js", G_CALLBACK(on_ask), 1,
                  target);
  run_plain(own_context.get(), celdor::platform::kWordUnderMenuScript, "celdor://localhost/word-under-menu.js");
  if (!extension.install_interface) return;

  // Readied before the interface's own bundles run, as before any page's.
  auto answer_turn = celdor::platform::AnswerTurn::install(context.get());
  // Each function owns its target, which goes when the engine collects it.
  auto [post_target, drop_target] = celdor::platform::owned_data(std::make_unique<PostTarget>(target));
  auto post_function =
      adopt(jsc_value_new_function(context.get(), nullptr, G_CALLBACK(post), post_target, drop_target, G_TYPE_BOOLEAN,
                                   5, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
  auto [empty_target, drop_empty_target] = celdor::platform::owned_data(std::make_unique<PostTarget>(target));
  auto post_empty_function =
      adopt(jsc_value_new_function(context.get(), nullptr, G_CALLBACK(post_empty), empty_target, drop_empty_target,
                                   G_TYPE_BOOLEAN, 3, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
  auto factory = adopt(jsc_context_evaluate_with_source_uri(context.get(), extension.interface_script.c_str(),
                                                            static_cast<gssize>(extension.interface_script.size()),
                                                            "celdor://localhost/interface.js", 1));
  if (jsc_value_is_function(factory.get())) {
    auto same = adopt(jsc_value_new_object(context.get(), nullptr, nullptr));
    auto deliver = adopt(jsc_value_function_call(factory.get(), JSC_TYPE_VALUE, post_function.get(), JSC_TYPE_VALUE,
                                                 post_empty_function.get(), JSC_TYPE_VALUE, same.get(), G_TYPE_NONE));
    if (deliver && jsc_value_is_function(deliver.get()))
      extension.documents[token] = Document{.page_id = webkit_web_page_get_id(page),
                                            .deliver = std::move(deliver),
                                            .same = std::move(same),
                                            .undefined = adopt(jsc_value_new_undefined(context.get())),
                                            .token = celdor::platform::adopt_variant(g_variant_new_uint64(token)),
                                            .answer_turn = std::move(answer_turn)};
  }
  // The same script fails the same way in every document of the process: said once.
  static bool interface_failure_said = false;
  if (interface_failure_said) {
    if (jsc_context_get_exception(context.get())) jsc_context_clear_exception(context.get());
  } else {
    interface_failure_said = report_exception(context.get(), "the page interface could not be installed");
  }
}

// The document under the menu goes with it: the UI process decides its link and image items for
// that document, not for the window's.
gboolean on_context_menu(WebKitWebPage*, WebKitContextMenu* menu, WebKitWebHitTestResult* hit, gpointer) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitDOMDocument* document = celdor::platform::document_of(webkit_web_hit_test_result_get_node(hit));
  G_GNUC_END_IGNORE_DEPRECATIONS
  std::size_t too_long = 0;
  auto name = document ? celdor::platform::name_document(document, &too_long) : std::nullopt;
  if (!name) name.emplace();  // unknown: trusted by nobody
  webkit_context_menu_set_user_data(menu, g_variant_new("(@s@ast)", celdor::platform::address_variant(*name),
                                                        celdor::platform::ancestors_variant(*name), guint64{0}));
  return FALSE;
}

// An event for one listening document of this page; a document that has gone gets nothing.
gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), protocol::kEvent) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(protocol::kEventType))) return TRUE;
  guint64 token = 0, handler = 0;
  const char* event = nullptr;
  g_variant_get(params, "(tt&s)", &token, &handler, &event);
  const auto& documents = extension_state->documents;
  auto it = documents.find(token);
  if (it == documents.end() || it->second.page_id != webkit_web_page_get_id(page)) return TRUE;
  JSCValue* deliver = it->second.deliver.get();
  JSCContext* context = jsc_value_get_context(deliver);
  auto value = adopt(jsc_value_new_from_json(context, event));
  auto key = adopt(jsc_value_new_number(context, static_cast<double>(handler)));
  // The call's result is not wanted: it goes at once.
  if (value)
    adopt(jsc_value_function_call(deliver, JSC_TYPE_VALUE, key.get(), JSC_TYPE_VALUE, value.get(), G_TYPE_NONE));
  report_exception(context, "an event could not be delivered");
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
  g_signal_connect(page, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               GVariant* user_data) {
  if (!user_data || !g_variant_is_of_type(user_data, G_VARIANT_TYPE("(bs)"))) return;
  gboolean install = FALSE;
  const char* script = nullptr;
  g_variant_get(user_data, "(b&s)", &install, &script);
  // Never deleted: see Extension; nor is the world, which lives as long as the process.
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
  extension_state = new Extension{extension, install != FALSE, script, webkit_script_world_new(), {}, {}};
  celdor::platform::keep_variant_type(protocol::kInvokeType);
  celdor::platform::keep_variant_type(protocol::kReplyType);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
