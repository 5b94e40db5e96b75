// The program's window: its start on a library of 2 000 books, from the spawn of its process to the end
// of the first frame it paints with the library's rows in it (as its probe reports that frame), the
// page cache warm from an earlier start; and the whole program's memory, PSS summed over the program
// and the web engine's processes it started, with putty.chm open, against a bare GTK window hosting a
// WebKitWebView on the same page, its processes summed alike, in the same run.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/collector.h"
#include "bench/support/interleaved.h"
#include "bench/support/many_books.h"
#include "tests/reader/app/running_program.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBooks = 2000;
constexpr int kStarts = 7;
constexpr const char* kFirstFrame = "FirstFrame";

// The process and every process below it.
std::vector<int> processTree(int root) {
  std::multimap<int, int> children;
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(proc)) {
      int pid = std::atoi(entry->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      // "pid (name) state ppid ...": the name may hold spaces and parentheses.
      std::size_t close = text.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(text.substr(close + 1));
      std::string state;
      int parent = 0;
      rest >> state >> parent;
      children.emplace(parent, pid);
    }
    ::closedir(proc);
  }
  std::vector<int> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto [from, to] = children.equal_range(tree[i]);
    for (auto it = from; it != to; ++it) tree.push_back(it->second);
  }
  return tree;
}

// The proportional set size of the process tree, in kilobytes.
long treePss(int root) {
  long total = 0;
  for (int pid : processTree(root)) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
      if (line.rfind("Pss:", 0) == 0) total += std::atol(line.c_str() + 4);
  }
  return total;
}

// The tree's PSS once it holds still (within 1 % over a second), the page's late work done.
long settledPss(int root) {
  long last = treePss(root);
  for (int i = 0; i < 30; ++i) {
    testing_support::waitFor([] { return false; }, 1);
    long now = treePss(root);
    if (std::labs(now - last) * 100 <= last) return now;
    last = now;
  }
  return last;
}

program_test::RunningProgram* gLibrary;

void FirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    if (!gLibrary->start()) {
      state.SkipWithError("the program did not paint its library");
      break;
    }
    state.SetIterationTime(gLibrary->firstFrameMilliseconds() / 1000.0);
    gLibrary->stop();
  }
}

int fail(const char* why, const program_test::RunningProgram& program) {
  std::fprintf(stderr, "window bench: %s\n%s", why, program.output().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bench::initializeInterleaved(argc, argv);

  // --- the start on a large library
  program_test::RunningProgram library({});
  bench::makeManyBooks(library.documents(), kBooks, 0, library.home() / "work");
  gLibrary = &library;
  // The first start makes the library's records; later ones find them, with the files in the page cache.
  if (!library.start()) return fail("the program did not start on the library", library);
  if (!testing_support::waitFor([&] { return library.storedRecords("WPJFMFile", "CHMFile") == kBooks; }, 600))
    return fail("the library's store did not list every book", library);
  library.stop();
  benchmark::RegisterBenchmark(kFirstFrame, FirstFrame)
      ->Iterations(1)
      ->Repetitions(kStarts)
      ->ReportAggregatesOnly(true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  double firstFrame = collector.median(kFirstFrame);
  if (firstFrame <= 0) return fail("a start did not paint its library", library);
  if (library.storedRecords("WPJFMFile", "CHMFile") != kBooks) return fail("the library lost books", library);

  // --- memory with a book open
  program_test::RunningProgram reading({"putty.chm"});
  if (!reading.start()) return fail("the program did not start with putty.chm", reading);
  auto row = reading.waitForWidget([](const program_test::Widget& widget) {
    return widget.shown() && widget.type == "GtkLabel" && widget.within("GtkListView") && widget.text.find("PuTTY") == 0;
  });
  if (!row || !reading.click(*row)) return fail("putty.chm is not listed", reading);
  auto page = reading.waitForLoadedPage();
  if (!page) return fail("putty.chm did not open", reading);
  long programPss = settledPss(reading.pid());
  const std::size_t programProcesses = processTree(reading.pid()).size();
  // Measured alone, as the program was: the pages of the libraries both map are not shared between them.
  reading.stop();

  testing_support::TempDir bareDir;
  testing_support::SessionBus bus(bareDir.path());  // the program's environment has one too
  testing_support::ChildProcess bare({TOMELET_BARE_WINDOW, testing_support::sharedFixture("putty.chm").string(),
                                      page->detail("uri"), std::to_string(page->width), std::to_string(page->height)},
                                     bareDir.path() / "output.txt", {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
  auto loaded = [&] {
    std::ifstream in(bareDir.path() / "output.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("loaded\n") != std::string::npos;
  };
  if (!testing_support::waitFor([&] { return loaded() || bare.hasExited(); }, program_test::kDeadline) || !loaded()) {
    std::ifstream in(bareDir.path() / "output.txt");
    std::fprintf(stderr, "window bench: the bare web view did not load the page\n%s",
                 std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()).c_str());
    return 1;
  }
  long barePss = settledPss(bare.pid());
  double ratio = static_cast<double>(programPss) / static_cast<double>(barePss);
  std::printf("memory with putty.chm open: the program %.1f MB PSS over %zu processes, a bare web view %.1f MB over %zu\n",
              programPss / 1024.0, programProcesses, barePss / 1024.0, processTree(bare.pid()).size());
  std::printf("window: %.0f ms to first frame (goal < 800 ms); memory %.2f × bare web view (goal ≤ 1.3×)\n", firstFrame,
              ratio);
  std::fflush(stdout);
  return firstFrame < 800 && ratio <= 1.3 ? 0 : 1;
}
