// A program of the test's, registered in the tests' private home as the desktop's default
// application for web, mail and telephone addresses and for folders: a real desktop entry that
// the desktop's own lookup finds, whose program writes down every address it is started with.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace celdor::test {

class DefaultHandler {
 public:
  // Installs the handler once per process and waits until the desktop's lookup names it.
  static DefaultHandler& installed();

  // The arguments the handler was started with since the last call, in order.
  std::vector<std::string> take_launches();

 private:
  DefaultHandler();
  std::string record_;
  std::size_t taken_ = 0;  // lines of the record already handed out
};

}  // namespace celdor::test
