/*
 * Keeps a count of unspent downloads per window: grant adds one and restarts the window's
 * lifetime, spend takes one.
 */
#include "platform/downloads/download_credits.hpp"

namespace celdor::platform {

void DownloadCredits::grant(WindowKey window, Clock::time_point now) {
  auto& credit = credits_[window];
  ++credit.count;
  credit.last = now;
}

bool DownloadCredits::spend(WindowKey window, Clock::time_point now) {
  auto it = credits_.find(window);
  if (it == credits_.end()) return false;
  if (now - it->second.last >= lifetime_) {
    credits_.erase(it);  // decisions whose downloads never came
    return false;
  }
  // A fully spent entry stays, at zero, until it expires or is forgotten.
  if (it->second.count == 0) return false;
  --it->second.count;
  return true;
}

}  // namespace celdor::platform
