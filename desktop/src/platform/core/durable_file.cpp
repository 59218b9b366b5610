#include "platform/core/durable_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/core/system_error.hpp"
#include "platform/core/unique_fd.hpp"

namespace celdor::platform {
namespace {

using Result = std::expected<void, std::string>;

// Filesystems that keep nothing to flush for a folder say so with EINVAL; that is no failure.
bool flush_unsupported(int error_number) { return error_number == EINVAL || error_number == ENOTSUP; }

}  // namespace

Result flush_file(int fd) {
  if (::fsync(fd) != 0 && !flush_unsupported(errno)) return std::unexpected(system_error_text(errno));
  return {};
}

Result flush_folder(const std::string& folder) {
  const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno == EACCES ? Result{} : std::unexpected(system_error_text(errno));
  return flush_file(fd.get());
}

std::expected<void, RenameFailure> rename_durably(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0)
    return std::unexpected(RenameFailure{.text = system_error_text(errno), .renamed = false});
  // A new name is only as durable as the folder entry that holds it.
  if (auto flushed = flush_folder(folder_of(to)); !flushed)
    return std::unexpected(RenameFailure{.text = std::move(flushed.error()), .renamed = true});
  return {};
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace celdor::platform
