#pragma once
// Prints the usual console report and keeps each run's time, so that a benchmark program can
// compare a measurement with its baseline from the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

struct Collector : benchmark::ConsoleReporter {
  // Adjusted real time per iteration, in the benchmark's own unit, by benchmark name.
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  double operator[](const std::string& name) const {
    auto it = times.find(name);
    return it == times.end() ? 0 : it->second;
  }
};

}  // namespace bench
