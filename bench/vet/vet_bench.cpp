// What vetting a book in a child process costs against opening and walking it in this process:
// the same walk (engine/book_walk.h), on a generated CHM of 50 MB of pages and on two small books.
// Runs of the two alternate, and each vet starts from an empty verdict cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/search/generated_books.h"
#include "bench/support/collector.h"
#include "bench/support/interleaved.h"
#include "engine/book_vet.h"
#include "engine/book_walk.h"
#include "engine/chm_document.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

namespace {

// Opens and walks the book again in every iteration. DoNotOptimize keeps the page count from being
// discarded.
void InProcess(benchmark::State& state, const fs::path& file) {
  for (auto _ : state) {
    auto document = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(file.string()));
    if (!document) return state.SkipWithError("book does not open");
    benchmark::DoNotOptimize(CHMWalkBook(*document).pages);
  }
}

// A fresh cache folder and vetter are made for each iteration with timing paused, so every timed
// verdict starts from an empty cache.
void Vetted(benchmark::State& state, const fs::path& file) {
  for (auto _ : state) {
    state.PauseTiming();
    testing_support::TempDir cache;
    CHMBookVetter::Configuration configuration;
    configuration.cacheFolder = cache.path();
    CHMBookVetter vetter(configuration);
    state.ResumeTiming();
    // A book judged unreadable ends this benchmark with an error instead of a time.
    if (!vetter.verdictForFileURL(base::URL::fileURLWithPath(file.string())).readable())
      return state.SkipWithError("vet did not find the book readable");
  }
}

}  // namespace

int main(int argc, char** argv) {
  bench::initializeInterleaved(argc, argv);
  ::setenv("TOMELET_VET_PROGRAM", TOMELET_BENCH_VET_PROGRAM, 0);
  testing_support::TempHome home;
  testing_support::TempDir work;
  const char* fixtures = std::getenv("TOMELET_FIXTURES");
  // Falls back to a path relative to the working directory when TOMELET_FIXTURES is unset.
  fs::path shared = fixtures ? fixtures : "../shared/fixtures";

  search_bench::GeneratedBook large, largeEPUB;
  // The target is 50u << 20, or 52,428,800 bytes of pages.
  search_bench::makeEnglishBooks(work.path(), 50u << 20, large, largeEPUB);
  std::printf("generated book: %zu pages, %.1f MB of HTML, file %.1f MB\n", large.pages, large.htmlBytes / 1e6,
              fs::file_size(large.file) / 1e6);
  // std::map keeps the names in sorted order, which fixes the order of registration.
  const std::map<std::string, fs::path> books = {
      {"generated", large.file},
      {"putty.chm", shared / "putty.chm"},
      {"childrens-literature.epub", shared / "childrens-literature.epub"},
  };
  for (const auto& [name, file] : books) {
    // The large book gets 5 single-iteration repetitions. Each small book gets 9 repetitions of 10
    // iterations, so its per-run noise averages out.
    int repetitions = name == "generated" ? 5 : 9, iterations = name == "generated" ? 1 : 10;
    using Run = void (*)(benchmark::State&, const fs::path&);
    for (auto [kind, run] : {std::pair<std::string, Run>{"in-process/", InProcess}, {"vet/", Vetted}})
      benchmark::RegisterBenchmark((kind + name).c_str(), run, file)
          ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations)->Repetitions(repetitions)
          ->ReportAggregatesOnly(true);
  }
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  std::map<std::string, double> added;
  for (const auto& [name, file] : books) {
    // A median of 0 or less means a run was skipped or missing.
    double inProcess = collector.median("in-process/" + name), vetted = collector.median("vet/" + name);
    if (inProcess <= 0 || vetted <= 0) {
      std::fprintf(stderr, "vet bench: a benchmark failed\n");
      return 1;
    }
    std::printf("%s: in-process walk %.1f ms, vet %.1f ms\n", name.c_str(), inProcess, vetted);
    // The milliseconds that vetting adds over the in-process walk for the same book.
    added[name] = vetted - inProcess;
  }
  // For example, a vet of 1300 ms against a walk of 1000 ms gives 1.3, which still meets the goal.
  double ratio = collector.median("vet/generated") / collector.median("in-process/generated");
  std::printf("vet: %.2f × in-process walk on the 50 MB book (goal ≤ 1.3×; small books' added ms beside it: "
              "putty.chm +%.1f ms, childrens-literature.epub +%.1f ms)\n",
              ratio, added["putty.chm"], added["childrens-literature.epub"]);
  return ratio <= 1.3 ? 0 : 1;
}
