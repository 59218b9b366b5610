/*
 * Turns a Content-Disposition header into a file name fit to offer. The steps run in order:
 * header_bytes restores the raw bytes, disposition_file_name picks and decodes the name, and
 * safe_file_name strips what a name may not hold.
 */
#include "platform/downloads/download_name.hpp"

#include <libsoup/soup.h>

#include <memory>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {
namespace {

struct ParamListDeleter {
  void operator()(GHashTable* table) const { soup_header_free_param_list(table); }
};
using ParamList = std::unique_ptr<GHashTable, ParamListDeleter>;

std::optional<std::string> latin1_to_utf8(std::string_view bytes) {
  const GCharPtr converted(
      g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "ISO-8859-1", nullptr, nullptr, nullptr));
  if (!converted) return std::nullopt;
  return std::string(converted.get());
}

}  // namespace

std::optional<std::string> disposition_file_name(std::string_view header) {
  // libsoup decodes `filename*` (UTF-8 and ISO-8859-1) into `filename`, preferring it.
  const ParamList params(soup_header_parse_semi_param_list(std::string(header).c_str()));
  const auto* value = params ? static_cast<const char*>(g_hash_table_lookup(params.get(), "filename")) : nullptr;
  if (!value || !*value) return std::nullopt;
  const std::string_view name = value;
  if (g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return std::string(name);
  return latin1_to_utf8(name);
}

std::string header_bytes(std::string_view engine_value) {
  // A UTF-8 "é" sent as bytes C3 A9 arrives as two characters in four bytes; this gives back the
  // two. A character above U+00FF has no Latin-1 byte, so the conversion fails.
  const GCharPtr bytes(g_convert(engine_value.data(), static_cast<gssize>(engine_value.size()), "ISO-8859-1", "UTF-8",
                                 nullptr, nullptr, nullptr));
  return bytes ? std::string(bytes.get()) : std::string(engine_value);
}

std::string safe_file_name(std::string_view name, std::string_view fallback) {
  const std::string owned(name);
  // Without a slash, npos + 1 wraps to 0 and the whole name is kept; "a/" leaves nothing.
  const std::string_view base = std::string_view(owned).substr(owned.find_last_of('/') + 1);
  std::string out;
  // The loop steps by lead byte, so it needs valid UTF-8; otherwise `out` stays empty and the
  // fallback is used.
  if (g_utf8_validate(base.data(), static_cast<gssize>(base.size()), nullptr)) {
    for (const char* p = base.data(); p < base.data() + base.size(); p = g_utf8_next_char(p)) {
      const gunichar c = g_utf8_get_char(p);
      if (c == 0xFFFD || c == '\\') out += '_';
      else if (!g_unichar_iscntrl(c)) out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
  }
  if (out.find_first_not_of(" .") == std::string::npos) return std::string(fallback);
  return out;
}

}  // namespace celdor::platform
