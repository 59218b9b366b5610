// Web origins, and the rule for which server origin may share the program's grants.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace celdor::platform {

// The origin of an http or https address: scheme and host in lower case, the port made explicit.
struct WebOrigin {
  std::string scheme;
  std::string host;  // IPv6 addresses without their brackets
  int port = 0;

  bool operator==(const WebOrigin&) const = default;
};

// The origin of `url`; nothing for any other scheme, a missing host or an address that does not parse.
std::optional<WebOrigin> web_origin(std::string_view url);

// "localhost", an IPv4 address in 127.0.0.0/8 or the IPv6 address ::1, in the forms the engine
// writes them (no other spelling of them counts).
bool is_loopback_host(std::string_view host);

// Whether pages of `origin` may be trusted at all: https on any host, http only on this machine,
// so that nobody between the user and a remote server can pose as it.
bool may_be_trusted(const WebOrigin& origin);

}  // namespace celdor::platform
