// What the fuzz targets share: a broken promise aborts, so that libFuzzer keeps the input; a scratch
// folder for the targets that need real files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

#include "test_files.hpp"

namespace celdor::fuzz {

inline void expect(bool holds, const char* what, std::source_location where = std::source_location::current()) {
  if (holds) return;
  std::fprintf(stderr, "%s:%u: broken promise: %s\n", where.file_name(), static_cast<unsigned>(where.line()), what);
  std::abort();
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The target's scratch folder, removed with all it holds when the target exits.
inline std::filesystem::path temporary_folder() {
  static const test::TempDir folder;
  expect(!folder.path().empty(), "a temporary folder");
  return folder.path();
}

}  // namespace celdor::fuzz
