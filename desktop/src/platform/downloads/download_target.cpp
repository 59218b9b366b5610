#include "platform/downloads/download_target.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {
namespace {

std::string error_text(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// Flushes an existing file or folder; errors are the system's.
bool flush(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace

std::expected<DownloadTarget, std::string> DownloadTarget::prepare(std::string chosen) {
  const GCharPtr dir(g_path_get_dirname(chosen.c_str()));
  const GCharPtr base(g_path_get_basename(chosen.c_str()));
  std::string folder = std::string(dir.get()) + "/" + std::string(kPrivateFolderPrefix) + "XXXXXX";
  const std::string name = base.get();
  if (!g_mkdtemp_full(folder.data(), 0700)) return std::unexpected(error_text(errno));
  UniqueFd lock(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!lock || flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    rmdir(folder.c_str());
    return std::unexpected(error_text(error));
  }
  return DownloadTarget(std::move(chosen), folder, folder + "/" + name, std::move(lock));
}

DownloadTarget::DownloadTarget(DownloadTarget&& other) noexcept
    : chosen_(std::move(other.chosen_)),
      folder_(std::exchange(other.folder_, {})),
      incoming_(std::move(other.incoming_)),
      lock_(std::move(other.lock_)) {}

DownloadTarget::~DownloadTarget() { discard(); }

std::expected<void, std::string> DownloadTarget::commit() {
  if (folder_.empty()) return std::unexpected("the download is no longer there");
  if (!flush(incoming_, O_RDONLY)) {
    const int error = errno;
    discard();
    return std::unexpected(error_text(error));
  }
  if (rename(incoming_.c_str(), chosen_.c_str()) != 0) {
    const int error = errno;
    discard();
    return std::unexpected(error_text(error));
  }
  discard();  // the folder, now empty of the download
  // The rename itself is on disk once the folder holding it is.
  flush(GCharPtr(g_path_get_dirname(chosen_.c_str())).get(), O_RDONLY | O_DIRECTORY);
  return {};
}

void DownloadTarget::discard() {
  if (folder_.empty()) return;
  // The folder is ours alone: whatever the engine left in it goes (a partial file, say).
  if (GDir* dir = g_dir_open(folder_.c_str(), 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) unlink((folder_ + "/" + name).c_str());
    g_dir_close(dir);
  }
  rmdir(folder_.c_str());
  folder_.clear();
  lock_.close();
}

}  // namespace celdor::platform
