// Where a download's bytes go while they come in: a private folder of its own beside the place the
// user chose, so that nothing already there is touched until the download is whole; then one
// rename puts it in place.
#pragma once

#include <expected>
#include <string>

namespace celdor::platform {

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

  // Flushes the whole file to disk, renames it over the chosen path and removes the folder. On
  // failure the chosen path is as it was and nothing of the download is left.
  std::expected<void, std::string> commit();

  // Removes the incoming file and the folder.
  void discard();

 private:
  DownloadTarget(std::string chosen, std::string folder, std::string incoming)
      : chosen_(std::move(chosen)), folder_(std::move(folder)), incoming_(std::move(incoming)) {}

  std::string chosen_;
  std::string folder_;  // empty once committed or discarded
  std::string incoming_;
};

}  // namespace celdor::platform
