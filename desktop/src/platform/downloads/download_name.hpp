// The name a download is offered under: the server's Content-Disposition decoded as browsers do
// it (filename* first, then filename as UTF-8 or else Latin-1), made safe to offer as a file name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace celdor::platform {

// The file name a Content-Disposition value (its raw bytes) gives, decoded to UTF-8; nothing when
// it names none. RFC 6266: an RFC 5987 `filename*` in UTF-8 or ISO-8859-1 wins over `filename`,
// which is taken as UTF-8 when valid, else as Latin-1.
std::optional<std::string> disposition_file_name(std::string_view header);

// The header as the engine hands it to us: each byte the server sent became one Latin-1
// character, in UTF-8. Gives back those bytes; a value that is not of that form stays as it is.
std::string header_bytes(std::string_view engine_value);

// A name for the save chooser: no folder part, no control character, never "." or ".."; a
// character the engine could not decode (U+FFFD) becomes "_". `fallback` when nothing is left.
std::string safe_file_name(std::string_view name, std::string_view fallback = "download");

}  // namespace celdor::platform
