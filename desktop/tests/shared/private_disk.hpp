// A small tmpfs of a test's own, for the faults that only a real filesystem gives: no space or no
// inode left, a read-only mount. It lives in a private mount namespace held by a child process, so
// nothing of it shows on the machine; the test reaches its files through that child's
// /proc/<pid>/root and runs commands inside it in children that join the namespace.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "test_files.hpp"

namespace celdor::test {

class PrivateDisk {
 public:
  // A tmpfs mounted with `options` (such as "size=1m" or "size=1m,nr_inodes=8"), and the same
  // filesystem again through a read-only bind. The error says why none could be made.
  static std::expected<std::unique_ptr<PrivateDisk>, std::string> mount(const std::string& options) {
    if (!is_root()) return std::unexpected(std::string("mounting a filesystem needs root"));
    std::unique_ptr<PrivateDisk> disk(new PrivateDisk);
    if (auto made = disk->start(options); !made) return std::unexpected(made.error());
    return disk;
  }

  ~PrivateDisk() {
    if (namespace_fd_ >= 0) ::close(namespace_fd_);
    if (hold_fd_ >= 0) ::close(hold_fd_);  // the holder sees the end of its pipe and leaves
    if (holder_ > 0) ::waitpid(holder_, nullptr, 0);
  }
  PrivateDisk(const PrivateDisk&) = delete;
  PrivateDisk& operator=(const PrivateDisk&) = delete;

  // `name` on the disk as seen inside the namespace, where commands run.
  std::string inside(const std::string& name = "") const { return folder_.file("disk/" + name); }
  // The same place through the read-only bind.
  std::string read_only(const std::string& name = "") const { return folder_.file("ro/" + name); }
  // `name` on the disk as this process reaches it, to prepare and check files.
  std::string outside(const std::string& name = "") const { return root_ + inside(name); }

  // Runs `body` in a child that has joined the namespace, as user 65534 if `as_nobody`.
  std::string run(const std::function<std::string()>& body, bool as_nobody = false) const {
    return run_in_child([&] {
      if (::setns(namespace_fd_, CLONE_NEWNS) != 0) return std::string("setns failed");
      // Only after setns, which needs the privileges given up here.
      if (as_nobody && !become_nobody()) return std::string("could not drop privileges");
      return body();
    });
  }

  std::size_t free_bytes() const {
    struct statvfs status {};
    ::statvfs(outside().c_str(), &status);
    return status.f_bavail * status.f_frsize;
  }

  // Takes all but `left` bytes of the free space with a file of zeros named `name`.
  void fill(const std::string& name, std::size_t left) const {
    const std::size_t free = free_bytes();
    write_file(outside(name), std::string(free > left ? free - left : 0, '\0'));
  }

 private:
  PrivateDisk() = default;

  std::expected<void, std::string> start(const std::string& options) {
    fs::create_directory(folder_.file("disk"));
    fs::create_directory(folder_.file("ro"));
    // A child running as another user must reach the disk.
    fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    const std::string disk = inside(), read_only_bind = read_only();

    int ready[2], hold[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe failed"));
    if (::pipe2(hold, O_CLOEXEC) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return std::unexpected(std::string("pipe failed"));
    }
    holder_ = ::fork();
    if (holder_ == 0) {
      ::close(ready[0]);
      ::close(hold[1]);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // Propagation off first, so that the mounts stay in this namespace.
      int failed_step = 0;
      if (::unshare(CLONE_NEWNS) != 0) failed_step = 1;
      else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) failed_step = 2;
      else if (::mount("celdor-disk", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        failed_step = 3;
      else if (::mount(disk.c_str(), read_only_bind.c_str(), nullptr, MS_BIND, nullptr) != 0) failed_step = 4;
      else if (::mount(nullptr, read_only_bind.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        failed_step = 5;
      const int report[2] = {failed_step, failed_step ? errno : 0};
      (void)!::write(ready[1], report, sizeof report);
      if (failed_step) ::_exit(1);
      char byte;
      while (::read(hold[0], &byte, 1) != 0 && errno == EINTR) {}
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    hold_fd_ = hold[1];
    int report[2] = {-1, 0};
    const bool heard = holder_ > 0 && ::read(ready[0], report, sizeof report) == sizeof report;
    ::close(ready[0]);
    if (!heard) return std::unexpected(std::string("the namespace's holder did not start"));
    if (report[0] != 0) {
      static const char* const kSteps[] = {
          "", "unshare", "making / private", "mounting tmpfs", "binding", "remounting read-only"};
      return std::unexpected(std::string(kSteps[report[0]]) + ": " + std::strerror(report[1]));
    }
    root_ = "/proc/" + std::to_string(holder_) + "/root";
    namespace_fd_ = ::open(("/proc/" + std::to_string(holder_) + "/ns/mnt").c_str(), O_RDONLY | O_CLOEXEC);
    if (namespace_fd_ < 0) return std::unexpected(std::string("cannot open the namespace: ") + std::strerror(errno));
    return {};
  }

  TempDir folder_;
  pid_t holder_ = -1;
  int hold_fd_ = -1;
  int namespace_fd_ = -1;
  std::string root_;
};

}  // namespace celdor::test
