// A whole-library backup against Info-ZIP's `zip -r -6` of the same Documents folder, and its restore
// against `unzip` of the same archive over a copy of the library, in one run. The library: 300 MB of
// books of several sizes (mostly compressed containers, partly text), a store with their records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/support/collector.h"
#include "bench/support/interleaved.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/base/app_paths.h"
#include "platform/base/user_defaults.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kArchive = "Tomelet_Backup.zip";
// (count, size) of the books: 300 MB in all.
constexpr std::pair<int, std::size_t> kBooks[] = {{2, 40 << 20}, {6, 10 << 20}, {20, 3 << 20}, {100, 1 << 20}, {160, 128 << 10}};

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Three quarters incompressible (a book's compressed container), one quarter words.
void writeBook(const fs::path& path, std::size_t size, std::mt19937& random) {
  static const char* words[] = {"reader", "chapter", "page", "library", "contents", "highlight", "note", "archive"};
  std::string bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    if (random() % 4) {
      for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(random());
    } else {
      while (bytes.size() % 4096 || bytes.size() == 0) (bytes += words[random() % 8]) += ' ';
    }
  }
  bytes.resize(size);
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Library {
  testing_support::TempHome home;
  fs::path documents = base::AppPaths::documents();
  fs::path baseline = home.path() / "baseline";

  Library() {
    base::UserDefaults::resetStandardUserDefaultsForTesting();
    WPJFMConfiguration::sharedConfiguration().setManagedObjectModelName("Tomelet");
    auto center = WPJFMDataCenter::sharedCenter();
    std::mt19937 random(2024);
    int serial = 0;
    for (const auto& [count, size] : kBooks)
      for (int i = 0; i < count; ++i) {
        const std::string name = "book-" + std::to_string(++serial) + (serial % 2 ? ".chm" : ".epub");
        writeBook(documents / name, size, random);
        center->addFileWithURL(base::URL::fileURLWithPath((documents / name).string()), "WPJFMFile",
                               {{"title", name}, {"uid", name}}, nullptr);
      }
    if (!center->mainManagedObjectContext()->save()) std::exit(1);
    fs::create_directories(baseline);
  }
};

Library* library;

void Backup(benchmark::State& state) {
  auto center = WPJFMDataCenter::sharedCenter();
  for (auto _ : state)
    if (!center->backupSQLDataToFilename(kArchive, true)) return state.SkipWithError("backup failed");
}

void ZipR(benchmark::State& state) {
  const fs::path out = library->baseline / "zip-r.zip";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
    if (!shell("cd " + quoted(library->documents) + " && zip -r -6 -q " + quoted(out) + " . -x " + kArchive))
      return state.SkipWithError("zip failed");
  }
}

void Restore(benchmark::State& state) {
  auto center = WPJFMDataCenter::sharedCenter();
  for (auto _ : state)
    if (!center->restoreFromFilename(kArchive)) return state.SkipWithError("restore failed");
}

// unzip of the same archive over a copy of the library, replacing every file.
void Unzip(benchmark::State& state) {
  const fs::path target = library->baseline / "Documents";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(target);
    shell("cp -a " + quoted(library->documents) + " " + quoted(target));
    state.ResumeTiming();
    if (!shell("unzip -o -q " + quoted(library->documents / kArchive) + " -d " + quoted(target)))
      return state.SkipWithError("unzip failed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  bench::initializeInterleaved(argc, argv);
  library = new Library;
  // The archive that the restores read is the first backup's.
  if (!WPJFMDataCenter::sharedCenter()->backupSQLDataToFilename(kArchive, true)) return 1;
  using Function = void (*)(benchmark::State&);
  const std::pair<const char*, Function> benchmarks[] = {
      {"backup/ours", Backup}, {"backup/zip -r -6", ZipR}, {"restore/ours", Restore}, {"restore/unzip", Unzip}};
  for (const auto& [name, function] : benchmarks)
    benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  WPJFMDataCenter::resetSharedCenterForTesting();
  delete library;

  const double backup = collector.median("backup/ours"), zip = collector.median("backup/zip -r -6");
  const double restore = collector.median("restore/ours"), unzip = collector.median("restore/unzip");
  if (backup <= 0 || zip <= 0 || restore <= 0 || unzip <= 0) {
    std::fprintf(stderr, "backup bench: a benchmark failed\n");
    return 1;
  }
  const double ratio = backup / zip;
  std::printf("backup: %.2f × zip -r (goal ≤ 1.2×; restore %.2f × unzip)\n", ratio, restore / unzip);
  return ratio <= 1.2 ? 0 : 1;
}
