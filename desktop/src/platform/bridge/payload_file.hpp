// A big call body or answer travels between the two processes as a sealed memory file rather than
// inside the engine's message, which copies and re-encodes every byte on the receiving main
// thread. The sender writes it once and seals it; the receiver reads it where it has time to,
// and nothing the sender does afterwards can change, grow or shrink it. Header-only: both halves
// use it.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/unique_fd.hpp"

namespace celdor::platform {

// Below this, a payload stays in the message: a memory file is not worth its system calls.
inline constexpr std::size_t kInlinePayloadBytes = std::size_t{256} << 10;

// The seals that make a memory file safe to read and to map: no write, no shrinking, no growing.
inline constexpr int kPayloadSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

// The descriptor of a payload file, closed with its holder.
using PayloadFile = UniqueFd;

// A sealed memory file holding `pieces` one after the other, each written from where it is rather
// than joined into one copy first; none when one cannot be made (the caller then sends the bytes
// inline).
inline PayloadFile write_payload_file(std::span<const std::string_view> pieces) {
  PayloadFile file(memfd_create("celdor-payload", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!file) return {};
  for (const std::string_view bytes : pieces) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return {};
      done += static_cast<std::size_t>(n);
    }
  }
  if (fcntl(file.get(), F_ADD_SEALS, kPayloadSeals | F_SEAL_SEAL) != 0) return {};
  return file;
}

inline PayloadFile write_payload_file(std::string_view bytes) { return write_payload_file(std::span(&bytes, 1)); }

// The size of a payload file another process sent, once it is known to be a sealed memory file:
// anything else (a pipe, a socket, a file on a disk) could block its reader or change under it.
inline std::expected<std::size_t, std::string> payload_file_size(int fd) {
  const int seals = fcntl(fd, F_GET_SEALS);
  struct stat info {};
  if (seals < 0 || (seals & kPayloadSeals) != kPayloadSeals || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return std::unexpected("the call's body is not a sealed memory file");
  return static_cast<std::size_t>(info.st_size);
}

// The whole content of a sealed payload file of `size` bytes.
inline std::expected<std::string, std::string> read_payload_file(int fd, std::size_t size) {
  std::string bytes;
  bool complete = true;
  bytes.resize_and_overwrite(size, [&](char* data, std::size_t n) {
    for (std::size_t done = 0; done < n;) {
      const ssize_t got = ::pread(fd, data + done, n - done, static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        complete = false;
        return done;
      }
      done += static_cast<std::size_t>(got);
    }
    return n;
  });
  if (!complete) return std::unexpected("the call's body cannot be read whole");
  return bytes;
}

// A sealed payload file mapped read-only: its bytes without a copy on the heap. The seals keep
// the sender from changing or shrinking what is mapped.
class PayloadMapping {
 public:
  PayloadMapping() = default;
  static std::expected<PayloadMapping, std::string> map(int fd, std::size_t size) {
    PayloadMapping mapping;
    if (size == 0) return mapping;
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) return std::unexpected("the call's body cannot be read whole");
    mapping.data_ = data;
    mapping.size_ = size;
    return mapping;
  }
  PayloadMapping(PayloadMapping&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  PayloadMapping& operator=(PayloadMapping&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~PayloadMapping() {
    if (data_) munmap(data_, size_);
  }

  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace celdor::platform
