// GIO scans its modules once per process, on first use, and keeps an object it never frees for a
// module it does not load (96 + 58 bytes under g_io_module_new, which the sanitizer build's leak
// check reports at exit). In that build the scan is done here, with the leak check looking away,
// so that only leaks of ours are reported; elsewhere nothing is done.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <gio/gio.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace celdor::test {

inline void scan_gio_modules_unchecked() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
  g_vfs_get_default();
  __lsan_enable();
#endif
}

}  // namespace celdor::test
