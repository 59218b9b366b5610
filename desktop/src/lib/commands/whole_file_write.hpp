// Replacing a file's whole content so that a failure part-way leaves the old content as it was.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace celdor {

// Makes the file at `path` hold exactly `content`, creating it if absent (0666 less the umask).
// Symbolic links are followed: the file they lead to is replaced, the links stay.
//
// Usually the content goes to a new file beside the target, which is then renamed over it, keeping
// the target's permission bits, owner and group. Where that cannot keep the file's identity (a file
// with several hard links: every name must see the new content) or cannot be done (a folder we may
// not write in, an owner we may not give away), the file is overwritten where it is, and the bytes
// overwritten are put back if the write fails.
//
// The error is the system error text.
std::expected<void, std::string> write_whole_file(const std::string& path, std::string_view content);

}  // namespace celdor
