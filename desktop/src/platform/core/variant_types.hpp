// GLib describes each type of value it lays out, and drops a container type's description as soon
// as the last value of that type goes: for the type of a message, once per message, described
// again for the next one. A value of the type kept for good keeps its description, and those of
// its members. Header-only: the web-process extension uses it too.
#pragma once

#include <glib.h>

namespace celdor::platform {

// Keeps the description of `type`, a GVariant type string, while the process lives.
inline void keep_variant_type(const char* type) {
  static GBytes* const empty = g_bytes_new_static("", 0);
  // Never read, and never freed.
  g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(type), empty, FALSE));
}

}  // namespace celdor::platform
