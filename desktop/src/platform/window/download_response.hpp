// Whether the engine would save a response rather than show it: what the program's downloads
// take over, and what leaving a page never means.
#pragma once

#include <webkit2/webkit2.h>

namespace celdor::platform {

// "Content-Disposition: attachment", or a type the engine cannot show.
bool is_download_response(WebKitResponsePolicyDecision* decision);

}  // namespace celdor::platform
