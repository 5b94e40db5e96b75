// The library screen's launch over a Documents folder of 2 000 small CHM and EPUB books: the first
// launch (the store is new, every book gets its record through the application's information
// provider) and the second (the records are there; the reconciliation only looks), each from the
// list's creation to its laid-out view in a window. The baseline is `ls -f` and `stat` of the same
// folder in the same run: listing the folder and reading every entry's attributes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/collector.h"
#include "bench/support/interleaved.h"
#include "bench/support/many_books.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_file_list_controller.h"
#include "platform/base/app_paths.h"
#include "platform/base/user_defaults.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "tests/filelib/library_books.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBooks = 2000;
// Distinct CHM books compiled (the rest are copies under other names); every EPUB is distinct.
constexpr int kDistinctCHMs = 25;
constexpr const char* kFirst = "FirstLaunch";
constexpr const char* kSecond = "SecondLaunch";
constexpr const char* kBaseline = "LsAndStat";

struct Library {
  testing_support::TempHome home;
  library_books::ConfiguredLibrary configured;
  fs::path documents = base::AppPaths::documents();

  Library() {
    base::UserDefaults::resetStandardUserDefaultsForTesting();
    WPJFMConfiguration::sharedConfiguration().setManagedObjectModelName("Tomelet");
    bench::makeManyBooks(documents, kBooks, kDistinctCHMs, home.path() / "work");
  }

  // As the program starts: the data center opens the store, the list reconciles and shows.
  struct Shown {
    std::shared_ptr<WPJFMFileListController> list;
    std::shared_ptr<ui::Window> window;
  };
  Shown launch() const {
    Shown shown;
    shown.list = WPJFMFileListController::initWithEntityName("CHMFile");
    shown.list->setInfoProvider(library_books::bookInfo);
    shown.window = ui::Window::initWithFrame({{0, 0}, {1024, 768}});
    shown.window->setRootViewController(ui::NavigationController::initWithRootViewController(shown.list));
    shown.window->makeKeyAndVisible();
    shown.window->layoutIfNeeded();
    return shown;
  }
  // As the program ends: the screen and the data center go.
  static void quit(Shown& shown) {
    shown.window->setRootViewController(nullptr);
    shown = {};
    dispatch::RunLoop::main().runFor(0);
    WPJFMDataCenter::resetSharedCenterForTesting();
  }
  void forgetStore() const { fs::remove_all(documents / ".wpjfilemanager"); }
  std::size_t records() const {
    auto request = store::FetchRequest::fetchRequestWithEntityName("WPJFMFile");
    return WPJFMDataCenter::sharedCenter()->mainManagedObjectContext()->countForFetchRequest(request).value_or(0);
  }
};

Library* library;

void Launch(benchmark::State& state, bool first) {
  for (auto _ : state) {
    state.PauseTiming();
    if (first) library->forgetStore();
    state.ResumeTiming();
    Library::Shown shown = library->launch();
    state.PauseTiming();
    if (shown.list->tableView()->numberOfSections() == 0 || library->records() != kBooks) {
      state.SkipWithError("the launch did not list every book");
      Library::quit(shown);
      return;
    }
    Library::quit(shown);
    state.ResumeTiming();
  }
}

void LsAndStat(benchmark::State& state) {
  const std::string folder = "'" + library->documents.string() + "'";
  const std::string command = "ls -f " + folder + " >/dev/null && cd " + folder + " && stat -- * >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("ls or stat failed");
}

}  // namespace

int main(int argc, char** argv) {
  bench::initializeInterleaved(argc, argv);
  Library built;
  library = &built;
  // The second launch needs the records of a first one.
  {
    Library::Shown shown = built.launch();
    Library::quit(shown);
  }
  benchmark::RegisterBenchmark(kFirst, Launch, true)->Iterations(2)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(kSecond, Launch, false)->Iterations(10)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(kBaseline, LsAndStat)->Iterations(10)->Unit(benchmark::kMillisecond);
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  auto time = [&](const std::string& name) {
    for (const auto& [run, value] : collector.times)
      if (run == name || run.rfind(name + "/", 0) == 0) return value;
    return 0.0;
  };
  const double first = time(kFirst), second = time(kSecond), baseline = time(kBaseline);
  if (first <= 0 || second <= 0 || baseline <= 0) {
    std::fprintf(stderr, "library-launch bench: a benchmark failed\n");
    return 1;
  }
  std::printf("second launch %.1f× ls -f + stat of the same folder (%.1f ms)\n", second / baseline, baseline);
  std::printf("library-launch: %.0f ms second launch (goal < 300 ms; first launch %.0f ms)\n", second, first);
  return second < 300 ? 0 : 1;
}
