#include "platform/downloads/download_target.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/core/durable_file.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/core/system_error.hpp"

namespace celdor::platform {
namespace {

// The engine has written the file and closed it: it is opened again only to be flushed.
std::expected<void, std::string> flush_written_file(const std::string& path) {
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) return std::unexpected(system_error_text(errno));
  return flush_file(fd.get());
}

}  // namespace

std::expected<DownloadTarget, std::string> DownloadTarget::prepare(std::string chosen) {
  const GCharPtr dir(g_path_get_dirname(chosen.c_str()));
  const GCharPtr base(g_path_get_basename(chosen.c_str()));
  std::string folder = std::string(dir.get()) + "/" + std::string(kPrivateFolderPrefix) + "XXXXXX";
  const std::string name = base.get();
  if (!g_mkdtemp_full(folder.data(), 0700)) return std::unexpected(system_error_text(errno));
  UniqueFd lock(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!lock || flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    rmdir(folder.c_str());
    return std::unexpected(system_error_text(error));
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
  if (auto flushed = flush_written_file(incoming_); !flushed) {
    discard();
    return flushed;
  }
  auto renamed = rename_durably(incoming_, chosen_);
  discard();  // the folder, now empty of the download unless the rename failed
  if (!renamed) return std::unexpected(std::move(renamed.error().text));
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
