// The text that ends a French message when a file operation fails, for every writer and reader of
// the program alike.
#pragma once

#include <string>

namespace celdor::platform {

// "{description} (os error {number})", the description from strerror in the locale the window
// toolkit adopted at start-up. Safe on any thread.
std::string system_error_text(int error_number);

// The fixed texts of failures that the operating system does not report.
inline constexpr const char* kInvalidUtf8Text = "stream did not contain valid UTF-8";
inline constexpr const char* kNulInPathText = "file name contained an unexpected NUL byte";
inline constexpr const char* kShortWriteText = "failed to write whole buffer";

}  // namespace celdor::platform
