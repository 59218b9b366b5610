// Page calls and documents, measured in a page of each program as users run it: the program
// against celdor-bench-baseline --handler (the engine's bare message handler with reply).
#pragma once

#include <string>
#include <vector>

#include "stats.hpp"

namespace celdor::bench {

// Adds the rows of page calls (rate, median and 99th percentile round trip), of saving and reading
// documents, and of the UI process's peak during each over the document's size.
void measure_pages(std::vector<Row>& rows, const std::string& program, const std::string& baseline);

}  // namespace celdor::bench
