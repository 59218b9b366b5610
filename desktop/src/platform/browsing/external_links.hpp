// Addresses the web view cannot show (mail, telephone, any scheme other than the web's and the
// program's own) never replace the page. A mail or telephone link the user follows goes to the
// desktop's application for it, when the page may use the opener; otherwise nothing happens.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/acl/acl.hpp"
#include "platform/window/window_lookup.hpp"

namespace celdor::platform {

class Window;

// Whether the web view shows `url` itself.
bool is_shown_in_view(std::string_view url);

class ExternalLinks {
 public:
  ExternalLinks(const WindowLookup& windows, const Acl& acl) : windows_(windows), acl_(acl) {}
  ExternalLinks(const ExternalLinks&) = delete;
  ExternalLinks& operator=(const ExternalLinks&) = delete;

  void watch(Window& window);

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);

  const WindowLookup& windows_;
  const Acl& acl_;
};

}  // namespace celdor::platform
