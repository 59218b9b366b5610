// Replacing a file's whole content so that a failure part-way, or a crash soon after, leaves either
// the old content or the new one, never a mix or an empty file. Documents, the desktop entry, the
// list of default applications and the user's settings are all written through it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace celdor {

// Whether the file may be overwritten where it stands when a rename cannot keep what it is. A
// document may: a save must work in any folder the user may save in. A settings file that must
// never be seen half-written, even after a crash part-way, may not.
enum class InPlace { when_needed, never };

// Makes the file at `path` hold exactly `content`, creating it if absent (0666 less the umask).
// Symbolic links are followed: the file they lead to is replaced, the links stay.
//
// Usually the content goes to a new file beside the target, which is then renamed over it, keeping
// the target's permission bits, owner and group. Where that cannot keep the file's identity (a file
// with several hard links: every name must see the new content) or cannot be done (a folder we may
// not write in, an owner we may not give away), the file is overwritten where it is, and the bytes
// overwritten are put back if the write fails. With `InPlace::never` the rename always does it: a
// folder we may not write in fails, a hard link is broken, and a file whose owner cannot be kept
// becomes the writer's.
//
// Nothing is answered before the content is on the disk: the new file is flushed before the rename
// and its folder after it, and a file overwritten in place is flushed before it is closed.
//
// The error is the system error text.
std::expected<void, std::string> write_whole_file(const std::string& path, std::string_view content,
                                                  InPlace in_place = InPlace::when_needed);

}  // namespace celdor
