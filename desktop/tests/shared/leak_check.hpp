// For a test that uses GIO's desktop lookups or launches: GLib's worker thread may still be
// dispatching a source of its own when the process ends, which the sanitizer build's leak check at
// exit would take for a leak of ours. Checked here instead, while GLib is still whole; the check at
// exit is then skipped.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace celdor::test {

inline void check_leaks_now() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
}

}  // namespace celdor::test
