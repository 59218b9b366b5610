// Where a download's bytes go while they come in: a private folder of its own beside the place the
// user chose, so that nothing already there is touched until the download is whole; then one
// rename puts it in place. The folder is locked while it is in use, so that another instance of
// the program, cleaning what a crash left behind (stale_download_folders.hpp), leaves it alone.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/core/unique_fd.hpp"

namespace celdor::platform {

// The private folders' names: this prefix and six letters or digits.
inline constexpr std::string_view kPrivateFolderPrefix = ".kelvanto-celdor-download-";

class DownloadTarget {
 public:
  // Makes the private folder beside `chosen` (an absolute path the user picked).
  static std::expected<DownloadTarget, std::string> prepare(std::string chosen);
  DownloadTarget(DownloadTarget&& other) noexcept;
  DownloadTarget& operator=(DownloadTarget&&) = delete;
  DownloadTarget(const DownloadTarget&) = delete;
  ~DownloadTarget();  // discards what is not committed

  const std::string& chosen() const { return chosen_; }
  // The file the download is written to; it does not exist yet.
  const std::string& incoming() const { return incoming_; }

  // Flushes the whole file to disk, renames it over the chosen path, flushes that folder and
  // removes the private one, as a save does (platform/core/durable_file.hpp), with the same
  // errors. On a failure before the rename the chosen path is as it was; after it (the folder's
  // flush), the file is in place. Either way nothing else of the download is left. Safe off the
  // main thread, where it is done.
  std::expected<void, std::string> commit();

  // Removes the incoming file and the folder.
  void discard();

 private:
  DownloadTarget(std::string chosen, std::string folder, std::string incoming, UniqueFd lock)
      : chosen_(std::move(chosen)),
        folder_(std::move(folder)),
        incoming_(std::move(incoming)),
        lock_(std::move(lock)) {}

  std::string chosen_;
  std::string folder_;  // empty once committed or discarded
  std::string incoming_;
  UniqueFd lock_;  // the folder, opened and locked while it is ours
};

}  // namespace celdor::platform
