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
  // The median of a benchmark registered as `name` and run with repetitions; 0 when it failed.
  double median(const std::string& name) const {
    for (const auto& [run, time] : times)
      if (run.rfind(name + "/", 0) == 0 && run.size() > 7 && run.compare(run.size() - 7, 7, "_median") == 0) return time;
    return 0;
  }
};

}  // namespace bench
