// Figures of a benchmark: runs of ours and of the baseline, summarised side by side.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace celdor::bench {

struct Summary {
  double median = 0, min = 0, max = 0;
};

inline Summary summarise(std::vector<double> runs) {
  if (runs.empty()) return {};
  std::sort(runs.begin(), runs.end());
  const std::size_t n = runs.size();
  const double median = n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
  return {median, runs.front(), runs.back()};
}

inline std::string format(const Summary& s, int decimals) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.*f (%.*f–%.*f)", decimals, s.median, decimals, s.min, decimals, s.max);
  return buffer;
}

struct Row {
  std::string figure;
  std::string unit;
  std::vector<double> baseline;
  std::vector<double> ours;
  std::string target;  // e.g. "≤ 1.05×"
  int decimals = 1;
};

// A figure of ours alone, against a target rather than a baseline.
struct Timing {
  std::string figure;
  std::vector<double> runs;
  std::string target;
  std::string unit = "ms";
  int decimals = 0;
};

}  // namespace celdor::bench
