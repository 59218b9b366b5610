// The whole start-up of the program: the start-up document, the application's assembly, its run.
#pragma once

namespace celdor {

// Runs the program and ends the process: status 0 when the last window closes, 101 (with a
// message on standard error) when the application cannot be created or run.
[[noreturn]] void run(int argc, char** argv);

}  // namespace celdor
