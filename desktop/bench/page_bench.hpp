// Page calls and documents, measured in a page of each program as users run it: the program
// against celdor-bench-baseline's message handlers with reply (--bare, --named).
#pragma once

#include <string>
#include <vector>

#include "stats.hpp"

namespace celdor::bench {

// Adds the rows of page calls (rate, median and 99th percentile round trip), against the barest
// round trip and against one that names its command and answers a string. Returns the calls a
// second of the page's loop alone, each call an answered promise: what the harness allows.
double measure_page_calls(std::vector<Row>& rows, const std::string& program, const std::string& baseline);

// Adds the rows of saving and reading documents, and of the UI process's peak during each over the
// document's size.
void measure_documents(std::vector<Row>& rows, const std::string& program, const std::string& baseline);

}  // namespace celdor::bench
