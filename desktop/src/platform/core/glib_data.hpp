// Hands C++ objects to GLib as callback data: GLib deletes them with the callback, or a callback
// called once takes them back, so no code pairs a `new` with a `delete` by hand. Header-only: the
// web-process extension uses it too.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

template <class T>
void delete_closure_data(gpointer data, GClosure*) {
  const std::unique_ptr<T> owned(static_cast<T*>(data));  // deleted as it goes
}

template <class T>
void delete_data(gpointer data) {
  const std::unique_ptr<T> owned(static_cast<T*>(data));  // deleted as it goes
}

// User data and the function that deletes it, for the GLib calls that take both.
struct OwnedData {
  gpointer data;
  GDestroyNotify destroy;
};

// Gives `data` to whoever is handed the pair; it deletes it through `destroy`, once.
template <class T>
OwnedData owned_data(std::unique_ptr<T> data) {
  return {data.release(), &delete_data<T>};
}

// Connects `callback` with `data` as its user data, owned by the connection from now on.
template <class T>
gulong connect_owned(gpointer instance, const char* signal, GCallback callback, std::unique_ptr<T> data,
                     GConnectFlags flags = GConnectFlags{}) {
  return g_signal_connect_data(instance, signal, callback, data.release(), &delete_closure_data<T>, flags);
}

// For a callback that GLib calls exactly once and that has no destroy function (a
// GAsyncReadyCallback): the callback takes the data back with take_callback_data.
template <class T>
gpointer callback_data(std::unique_ptr<T> data) {
  return data.release();
}

template <class T>
std::unique_ptr<T> take_callback_data(gpointer data) {
  return std::unique_ptr<T>(static_cast<T*>(data));
}

// Bytes over `text`'s own buffer, not a copy: the bytes keep the string until their last reference goes.
inline GBytesPtr bytes_of(std::string text) {
  auto owned = std::make_unique<std::string>(std::move(text));
  const char* data = owned->data();
  const gsize size = owned->size();
  auto [owner, destroy] = owned_data(std::move(owned));
  return GBytesPtr(g_bytes_new_with_free_func(data, size, destroy, owner));
}

}  // namespace celdor::platform
