// How soon the connection page shows the document the program was started with, and how long the
// window's main loop stops turning meanwhile, for a 1 MiB and a 20 MiB Markdown document.
#pragma once

#include <vector>

#include "stats.hpp"

namespace celdor::bench {

void measure_offline_view(std::vector<Timing>& timings);

}  // namespace celdor::bench
