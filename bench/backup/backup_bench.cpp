// Backup and restore as the program does them, on a library of 200 MiB of books (mostly compressed
// containers, partly text) with their records: the program itself is driven through its menus, and a
// backup is timed from the tap on "Backup Whole Data" to the "Backup Finished" alert, a restore from
// the tap on the confirmation's "Restore" to the "Restoration Finished" alert (the work, the reopened
// store, the list fetched again and the alert, with the progress cover drawn meanwhile). The baselines
// in the same run: Info-ZIP's `zip -r -6` of the same Documents folder, and `unzip` of the same archive
// over a copy of the library, replacing every file. Written data goes to disk (sync) before every timed run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/support/collector.h"
#include "bench/support/interleaved.h"
#include "tests/reader/app/running_program.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kArchive = "Tomelet_Backup.zip";
constexpr const char* kConfirmation = "Restore Will Replace All Existing Data!!!";
// (count, size) of the books: 200 MiB in all.
constexpr std::pair<int, std::size_t> kBooks[] = {{1, 40 << 20}, {6, 10 << 20}, {25, 3 << 20}, {100, 256 << 10}};
constexpr int kRepetitions = 5;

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

int bookCount() {
  int count = 0;
  for (const auto& [books, size] : kBooks) count += books;
  return count;
}

program_test::RunningProgram* program;
fs::path baseline;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Taps the alert's button and waits for the alert that ends the work: its time in seconds, or why
// the work did not end so.
struct Timed {
  double seconds = -1;
  std::string failure;
};

Timed timeWork(const std::string& alert, const std::string& button, const std::string& ended) {
  std::optional<program_test::Widget> tap = program->waitForAlertButton(alert, button);
  if (!tap) return {-1, "no “" + button + "” in the alert “" + alert + "”"};
  shell("sync");
  const Clock::time_point start = Clock::now();
  if (!program->click(*tap)) return {-1, "cannot click “" + button + "”"};
  if (!program->waitForAlert(ended, 600)) return {-1, "no alert “" + ended + "” after “" + button + "”"};
  const double time = seconds(start);
  if (!program->answerAlert(ended, "Dismiss")) return {-1, "the alert “" + ended + "” stays after “Dismiss”"};
  return {time, ""};
}

// One timed run of a menu entry's work into the benchmark's state.
void timeEntry(benchmark::State& state, const std::string& entry, const std::string& alert, const std::string& button,
               const std::string& ended) {
  for (auto _ : state) {
    if (!program->chooseFromLibraryMenu(entry)) return state.SkipWithError(("no entry “" + entry + "” in the menu").c_str());
    const Timed timed = timeWork(alert, button, ended);
    if (timed.seconds < 0) return state.SkipWithError(timed.failure.c_str());
    state.SetIterationTime(timed.seconds);
  }
}

void Backup(benchmark::State& state) { timeEntry(state, "Backup", "Backup", "Backup Whole Data", "Backup Finished"); }

void ZipR(benchmark::State& state) {
  const fs::path out = baseline / "zip-r.zip";
  for (auto _ : state) {
    fs::remove(out);
    shell("sync");
    const Clock::time_point start = Clock::now();
    if (!shell("cd " + quoted(program->documents()) + " && zip -r -6 -q " + quoted(out) + " . -x " + kArchive))
      return state.SkipWithError("zip failed");
    state.SetIterationTime(seconds(start));
  }
}

void Restore(benchmark::State& state) { timeEntry(state, "Restore", kConfirmation, "Restore", "Restoration Finished"); }

void Unzip(benchmark::State& state) {
  const fs::path target = baseline / "Documents";
  for (auto _ : state) {
    fs::remove_all(target);
    shell("cp -a " + quoted(program->documents()) + " " + quoted(target) + " && sync");
    const Clock::time_point start = Clock::now();
    if (!shell("unzip -o -q " + quoted(program->documents() / kArchive) + " -d " + quoted(target)))
      return state.SkipWithError("unzip failed");
    state.SetIterationTime(seconds(start));
  }
}

int fail(const std::string& why) {
  std::fprintf(stderr, "backup bench: %s\n%s", why.c_str(), program->output().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bench::initializeInterleaved(argc, argv);
  program_test::RunningProgram library({});
  program = &library;
  baseline = library.home() / "baseline";
  fs::create_directories(baseline);
  std::mt19937 random(2024);
  int serial = 0;
  for (const auto& [count, size] : kBooks)
    for (int i = 0; i < count; ++i) {
      ++serial;
      writeBook(library.documents() / ("book-" + std::to_string(serial) + (serial % 2 ? ".chm" : ".epub")), size, random);
    }
  if (!library.start()) return fail("the program did not start on the library");
  if (!testing_support::waitFor([&] { return library.storedRecords("WPJFMFile", "CHMFile") == bookCount(); }, 600))
    return fail("the library's store did not list every book");
  // The archive the restores read: the program's own first backup.
  if (!library.chooseFromLibraryMenu("Backup")) return fail("no entry “Backup” in the menu");
  if (const Timed first = timeWork("Backup", "Backup Whole Data", "Backup Finished"); first.seconds < 0)
    return fail("the first backup: " + first.failure);

  using Function = void (*)(benchmark::State&);
  const std::pair<const char*, Function> benchmarks[] = {
      {"backup/ours", Backup}, {"backup/zip -r -6", ZipR}, {"restore/ours", Restore}, {"restore/unzip", Unzip}};
  for (const auto& [name, function] : benchmarks)
    benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  if (library.storedRecords("WPJFMFile", "CHMFile") != bookCount()) return fail("the library lost books");
  library.stop();

  const double backup = collector.median("backup/ours"), zip = collector.median("backup/zip -r -6");
  const double restore = collector.median("restore/ours"), unzip = collector.median("restore/unzip");
  if (backup <= 0 || zip <= 0 || restore <= 0 || unzip <= 0) {
    std::fprintf(stderr, "backup bench: a benchmark failed\n");
    return 1;
  }
  std::printf("a backup: %.2f × zip -r (goal ≤ 1.2)\n", backup / zip);
  std::printf("backup: %.2f × unzip (goal ≤ 1.2)\n", restore / unzip);
  return restore / unzip <= 1.2 && backup / zip <= 1.2 ? 0 : 1;
}
