// The steps that make a file's content, and the name it is given, last through a crash: every
// durable writer of the program is made of them, a save (lib/files/whole_file_write.hpp) as a
// finished download (platform/downloads/download_target.hpp). Safe on any thread; the errors are
// the system error text (system_error.hpp).
#pragma once

#include <expected>
#include <string>

namespace celdor::platform {

// Flushes the open file `fd` to the disk. A filesystem that keeps nothing to flush says so with
// EINVAL or ENOTSUP: that is no failure.
std::expected<void, std::string> flush_file(int fd);

// Flushes the folder `folder` ("" for the current one), so that the names made, renamed or removed
// in it last. A folder we may write in but not read cannot be opened to be flushed: that is no
// failure either, the change stands regardless.
std::expected<void, std::string> flush_folder(const std::string& folder);

// Where a durable rename stopped: before the rename (nothing moved) or after it (the new name is in
// place, but its folder could not be flushed).
struct RenameFailure {
  std::string text;
  bool renamed = false;
};

// Renames `from` over `to`, then flushes `to`'s folder: once it answers, `to` names `from`'s
// content on the disk, provided that content was flushed first.
std::expected<void, RenameFailure> rename_durably(const std::string& from, const std::string& to);

// "dir/" for "dir/name", "" for a bare name: the folder that holds the name.
std::string folder_of(const std::string& path);

}  // namespace celdor::platform
