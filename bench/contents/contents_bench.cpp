// The contents panel of a generated book of 20 000 entries nested 6 deep, all open: the time to build
// and show it (the table builds only the cells on screen), and the time from a search text typed to
// the matches shown, against a plain walk of the same tree in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "bench/support/collector.h"
#include "bench/support/interleaved.h"
#include "engine/chm_document.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/window.h"
#include "reader/chm_toc_view_controller.h"
#include "tests/engine/book_fixtures.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 20000;
constexpr int kDepth = 6;
constexpr const char* kSearchText = "harbour";

std::shared_ptr<CHMDocument> gDocument;

// Entries in a fixed random walk over the levels (each at most one deeper than the one before), with
// titles from a small vocabulary, all pointing into one page.
fs::path makeBook(const fs::path& work) {
  static const char* words[] = {"Introduction", "harbour", "lantern", "settings", "Connection", "keys", "window",
                                "Logging", "forwarding", "terminal", "Appendix", "options", "session", "bridge"};
  std::mt19937 random(20240601);
  std::vector<book_fixtures::ContentsEntry> entries;
  int level = 0;
  for (int i = 0; i < kEntries; ++i) {
    std::string title = std::to_string(i) + " ";
    for (int w = 0; w < 3; ++w) title += std::string(words[random() % std::size(words)]) + " ";
    entries.push_back({title, "page.htm#e" + std::to_string(i), level});
    level = static_cast<int>(random() % static_cast<unsigned>(std::min(level + 2, kDepth)));
  }
  return book_fixtures::generateNestedCHM(work, {{"page.htm", "<html><body><p>page</p></body></html>"}}, entries);
}

// A fresh panel shown in a window, laid out: its table has built the cells on screen.
std::pair<std::shared_ptr<CHMTOCViewController>, std::shared_ptr<ui::Window>> showPanel() {
  auto panel = CHMTOCViewController::init();
  auto window = ui::Window::initWithFrame(ui::Rect::make(0, 0, 414, 736));
  window->setRootViewController(panel);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  return {panel, window};
}

void Show(benchmark::State& state) {
  std::size_t cells = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto [panel, window] = showPanel();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    cells = panel->tableView()->visibleCells().size();
    if (panel->tableView()->numberOfRowsInSection(0) != static_cast<std::size_t>(kEntries)) state.SkipWithError("not all rows");
  }
  state.counters["cells"] = static_cast<double>(cells);
}

void Filter(benchmark::State& state) {
  auto [panel, window] = showPanel();
  auto bar = panel->searchController()->searchBar();
  std::size_t matches = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    bar->simulateTyping(kSearchText);
    dispatch::RunLoop::main().runUntil([&] { return panel->asSearchResultsController(); });
    window->layoutIfNeeded();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    matches = panel->searchResults() ? panel->searchResults()->size() : 0;
    bar->simulateClear();
    dispatch::RunLoop::main().runFor(0);
  }
  state.counters["matches"] = static_cast<double>(matches);
}

void PlainWalk(benchmark::State& state) {
  std::size_t items = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    items = gDocument->rootTOCItem()->expandedChildren().size();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["entries"] = static_cast<double>(items);
}

}  // namespace

int main(int argc, char** argv) {
  bench::initializeInterleaved(argc, argv);
  testing_support::TempHome home;
  testing_support::TempDir work;
  gDocument = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(makeBook(work.path()).string()));
  if (!gDocument || gDocument->rootTOCItem()->numberOfAllItems() != static_cast<std::uint64_t>(kEntries)) {
    std::fprintf(stderr, "contents bench: the generated book did not open with %d entries\n", kEntries);
    return 1;
  }
  CHMDocument::setCurrentDocument(gDocument);
  showPanel();  // fonts and images loaded once, outside the measures

  for (auto [name, function] : {std::pair{"show", &Show}, std::pair{"filter", &Filter}, std::pair{"walk", &PlainWalk}})
    benchmark::RegisterBenchmark(name, function)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  CHMDocument::setCurrentDocument(nullptr);

  auto median = [&](const std::string& name) {
    for (const auto& [run, time] : collector.times)
      if (run.rfind(name + "/", 0) == 0 && run.ends_with("_median")) return time;
    return 0.0;
  };
  double show = median("show"), filter = median("filter"), walk = median("walk");
  if (show <= 0 || filter <= 0 || walk <= 0) {
    std::fprintf(stderr, "contents bench: a benchmark failed\n");
    return 1;
  }
  std::printf("contents: %.2f ms to show (goal < 50 ms; filter %.2f ms, plain walk of the tree %.2f ms)\n", show, filter, walk);
  return show < 50 ? 0 : 1;
}
