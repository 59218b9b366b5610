// Owning holders for GLib and GObject resources, so no code frees them by hand.
#pragma once

#include <glib-object.h>

#include <memory>

namespace celdor::platform {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GVariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct GUriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
struct GSourceUnref {
  void operator()(GSource* source) const { g_source_unref(source); }
};
struct GMainLoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
struct GStrvFree {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};
struct GSListFreeStrings {
  void operator()(GSList* list) const { g_slist_free_full(list, g_free); }
};
struct GVariantIterFree {
  void operator()(GVariantIter* iter) const { g_variant_iter_free(iter); }
};
// For a toolkit's own type, which this header does not know: `release` is its unref or free.
template <auto release>
struct ReleaseWith {
  template <class T>
  void operator()(T* held) const {
    release(held);
  }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharPtr = std::unique_ptr<gchar, GFree>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;
using GUriPtr = std::unique_ptr<GUri, GUriUnref>;
using GSourcePtr = std::unique_ptr<GSource, GSourceUnref>;
using GMainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopUnref>;
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;                // a NULL-ended array of strings
using GStringListPtr = std::unique_ptr<GSList, GSListFreeStrings>;  // a list of strings, each freed with it
using GVariantIterPtr = std::unique_ptr<GVariantIter, GVariantIterFree>;
template <class T, auto release>
using Holder = std::unique_ptr<T, ReleaseWith<release>>;

// Takes over a reference the caller already owns (a "transfer full" return value).
template <class T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

// Adds a reference of our own to a borrowed object.
template <class T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// Takes over a newly made object whose reference may be floating (a widget): the floating
// reference becomes ours.
template <class T>
GObjectPtr<T> sink(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
}

// Sinks a possibly floating variant and owns the result.
inline GVariantPtr adopt_variant(GVariant* variant) {
  return GVariantPtr(variant ? g_variant_ref_sink(variant) : nullptr);
}

}  // namespace celdor::platform
