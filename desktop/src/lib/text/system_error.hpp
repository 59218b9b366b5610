// The text that ends a command's French message when a file operation fails.
#pragma once

#include <string>

namespace celdor {

// "{description} (os error {number})", the description from strerror in the locale the window
// toolkit adopted at start-up.
std::string system_error_text(int error_number);

// The fixed texts of failures that the operating system does not report.
inline constexpr const char* kInvalidUtf8Text = "stream did not contain valid UTF-8";
inline constexpr const char* kNulInPathText = "file name contained an unexpected NUL byte";
inline constexpr const char* kShortWriteText = "failed to write whole buffer";

}  // namespace celdor
