// Hands C++ objects to GLib as callback data: GLib deletes them with the callback, so no code pairs
// a `new` with a `delete` by hand.
#pragma once

#include <glib-object.h>

#include <memory>

namespace celdor::platform {

template <class T>
void delete_closure_data(gpointer data, GClosure*) {
  delete static_cast<T*>(data);
}

template <class T>
void delete_data(gpointer data) {
  delete static_cast<T*>(data);
}

// Connects `callback` with `data` as its user data, owned by the connection from now on.
template <class T>
gulong connect_owned(gpointer instance, const char* signal, GCallback callback, std::unique_ptr<T> data,
                     GConnectFlags flags = GConnectFlags{}) {
  return g_signal_connect_data(instance, signal, callback, data.release(), &delete_closure_data<T>, flags);
}

}  // namespace celdor::platform
