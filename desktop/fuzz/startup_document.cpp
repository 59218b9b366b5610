// The start-up argument: any bytes as the command line, in a folder that holds a file, a folder,
// links, a named pipe and names that are and are not UTF-8.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "check.hpp"
#include "lib/startup/startup_document.hpp"
#include "unicode.hpp"

namespace {

using celdor::fuzz::expect;
namespace fs = std::filesystem;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Relative names resolve here, as a typed name does.
  fs::current_path(celdor::fuzz::temporary_folder());
  for (const char* file : {"doc.md", "caf\xC3\xA9.md", "bad\xFF.md", "with space.md", "new\nline.md", "dir/inner.md"}) {
    fs::create_directories(fs::path(file).parent_path().empty() ? "." : fs::path(file).parent_path());
    std::ofstream(file) << "# notes\n";
  }
  fs::create_symlink("doc.md", "link");
  fs::create_symlink("dir", "dir-link");
  fs::create_symlink("missing.md", "dangling");
  fs::create_symlink("loop", "loop");
  if (::mkfifo("fifo", 0600) != 0) std::abort();
  return 0;
}

// The input split at each NUL is the command line after the program's name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"kelvanto-celdor"};
  const std::string_view text = celdor::fuzz::as_text(data, size);
  for (std::size_t at = 0; size > 0 && at <= text.size();) {
    const auto nul = std::min(text.find('\0', at), text.size());
    words.emplace_back(text.substr(at, nul - at));
    at = nul + 1;
  }
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const auto document = celdor::startup_document(static_cast<int>(words.size()), argv.data());
  bool expected = false;
  if (words.size() >= 2 && celdor::fuzz::valid_utf8(words[1])) {
    std::error_code error;
    expected = fs::is_regular_file(words[1], error);
  }
  expect(document.has_value() == expected, "exactly a UTF-8 name of a regular file is taken");
  if (document) expect(*document == words[1], "the name exactly as typed");
  return 0;
}
