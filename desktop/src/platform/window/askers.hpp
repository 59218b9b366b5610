// Which document is about to ask the engine for what the engine then asks the program without
// saying who (to print, to read the clipboard, to notify): the web process says so just before
// the engine's request, in the same turn of the page's script.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/acl/asking_document.hpp"

namespace celdor::platform {

class Askers {
 public:
  void about_to_ask(std::string_view kind, AskingDocument document) {
    latest_[std::string(kind)] = Asking{std::move(document), std::chrono::steady_clock::now()};
  }

  // The document that last said it would ask for `kind`, a moment ago; it is taken, so that the
  // next request needs a word of its own. Nothing when none did: then nobody is known to ask, and
  // the request is refused.
  std::optional<AskingDocument> take(std::string_view kind) {
    auto asking = peek(kind);
    latest_.erase(std::string(kind));
    return asking;
  }
  // The same, left in place: for a request the engine may make more than once for one call.
  std::optional<AskingDocument> peek(std::string_view kind) const {
    auto it = latest_.find(std::string(kind));
    if (it == latest_.end() || std::chrono::steady_clock::now() - it->second.when > kWithin) return std::nullopt;
    return it->second.document;
  }

 private:
  // The request follows its notice at once; one this late belongs to something else.
  static constexpr std::chrono::seconds kWithin{5};
  struct Asking {
    AskingDocument document;
    std::chrono::steady_clock::time_point when;
  };
  std::map<std::string, Asking> latest_;
};

}  // namespace celdor::platform
