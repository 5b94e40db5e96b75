#pragma once
// Initialises Google Benchmark with the runs of the registered benchmarks interleaved at random, so
// that a busy moment of the shared machine does not favour one side of a comparison.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

inline void initializeInterleaved(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
}

}  // namespace bench
