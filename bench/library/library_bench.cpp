// The library list's fetched-results controller over 10 000 books, sorted by their localized
// titles in first-letter sections: the time from the save of one insert, one delete and one rename
// into another section to the delegate's last event. The baseline is the same controller with a
// fetch limit above the library's size, which makes it fetch everything again on every change.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "bench/support/collector.h"
#include "bench/support/interleaved.h"
#include "platform/store/fetched_results_controller.h"
#include "tests/support/temp_home.h"
#include "toolkit/foundation/collation.h"

namespace {

using Clock = std::chrono::steady_clock;
// Every run shares this one library, so each insert or delete run changes the book count that
// later runs see. The books counter reports the count at the end of each run.
constexpr int kBooks = 10000;
// Each in-place run makes 100 changes, and each refetch run makes only 3. Each run is repeated 3
// times, and main compares the medians of those repetitions.
constexpr int kInPlaceChanges = 100, kRefetchChanges = 3, kRepetitions = 3;

// Holds one on-disk store in a temporary directory and one context over it. The seeded generator
// makes the titles and the picked books come out the same in every process. The serial number
// keeps each filename and uid unique.
struct Library {
  testing_support::TempDir work;
  std::shared_ptr<store::Store> store;
  std::shared_ptr<store::Context> context;
  std::mt19937 random{20240601};
  int serial = 0;

  Library() {
    auto model = store::Model::modelNamed("Tomelet");
    if (!model) {
      std::fprintf(stderr, "library bench: no model resource (TOMELET_RESOURCES)\n");
      std::exit(1);
    }
    store = store::Store::open(model, work.path() / "library.sqlite");
    context = store::Context::create(model, store);
    // Saves after every 1000 inserts; the last save falls at i = 10 000, so every book is in the
    // store before any controller fetches. A failed save ends the process.
    for (int i = 1; i <= kBooks; ++i) {
      addBook();
      if (i % 1000 == 0 && !context->save()) std::exit(1);
    }
  }

  // Titles as a library holds them: mixed case, accented and non-Latin initials, numbers.
  std::string title() {
    static const char* first[] = {"A Tale of", "apple", "Birds of", "Cooking with", "das Buch der", "Élan", "Émile and",
                                  "Fables of", "Gardens of", "History of", "Ibis", "Journey to", "Kites", "Lessons in",
                                  "Maps of", "Notes on", "Österreich", "Poems of", "Quiet", "Rivers of", "Stories of",
                                  "The Art of", "Über", "Voyages", "Winter", "Xenia", "Yachts", "Zen and", "1001 Nights",
                                  "Ωmega", "Дом"};
    static const char* second[] = {"the sea", "stone", "night", "light", "Paris", "rain", "gold", "time", "war", "glass"};
    // Joins a random first phrase, a random second word and a number from 0 to 499, for example
    // "Ibis rain 42". That gives 31 × 10 × 500 = 155 000 combinations, so two books can get the
    // same title.
    return std::string(first[random() % std::size(first)]) + " " + second[random() % std::size(second)] + " " +
           std::to_string(random() % 500);
  }
  // Sets both fields together, so the section key always comes from the current title.
  void retitle(const store::ManagedObjectPtr& book, const std::string& title) {
    book->setValueForKey("title", title);
    book->setValueForKey("sectionName", wpj_collationTitle(title));
  }
  // The inserted book stays unsaved until the caller or the constructor's batch saves it. The
  // serial is incremented first, so the first book is book-1.chm with UID-1.
  store::ManagedObjectPtr addBook() {
    auto book = context->insertNewObjectForEntityForName("WPJFMFile");
    book->setValueForKey("filename", "book-" + std::to_string(++serial) + ".chm");
    book->setValueForKey("uid", "UID-" + std::to_string(serial));
    retitle(book, title());
    return book;
  }
};

// Points at the library built in main before any benchmark runs. listController and ChangeOne read
// it.
Library* library;

// Notes when the last event of a change arrives.
struct LastEvent : store::FetchedResultsControllerDelegate {
  Clock::time_point at;
  int changes = 0;
  void controllerDidChangeContent(store::FetchedResultsController&) override {
    at = Clock::now();
    ++changes;
  }
};

// The list's fetch: by section title, then by title, both localized, sections by the title's letter.
std::shared_ptr<store::FetchedResultsController> listController(bool refetching, const std::shared_ptr<LastEvent>& delegate) {
  auto request = store::FetchRequest::fetchRequestWithEntityName("WPJFMFile");
  request.sortDescriptors = {store::SortDescriptor::localizedStandard("sectionName"), store::SortDescriptor::localizedStandard("title")};
  // The limit is 10 × 10 000 = 100 000, so it never cuts the results.
  if (refetching) request.fetchLimit = 10 * kBooks;
  auto controller = store::FetchedResultsController::initWithFetchRequest(request, library->context, "sectionName");
  controller->setDelegate(delegate);
  if (!controller->performFetch()) std::exit(1);
  return controller;
}

enum class Change { Insert, Delete, Rename };

// Makes one controller per run, fetched once and kept across iterations. In each iteration the
// change is applied to the context untimed, and only the save and its report are timed.
void ChangeOne(benchmark::State& state, Change kind, bool refetching) {
  auto delegate = std::make_shared<LastEvent>();
  auto controller = listController(refetching, delegate);
  for (auto _ : state) {
    // Read again in each iteration, because every save changes the fetched list. A book is picked
    // even for an insert, which also advances the generator.
    const auto& books = controller->fetchedObjects();
    const store::ManagedObjectPtr picked = books[library->random() % books.size()];
    switch (kind) {
      case Change::Insert: library->addBook(); break;
      case Change::Delete: library->context->deleteObject(picked); break;
      case Change::Rename: {
        std::string title;
        // Draws titles until one falls in another section. For example, a book whose collation
        // title matches that of "Ibis rain 42" never keeps a title with that same section.
        do title = library->title();
        while (wpj_collationTitle(title) == picked->stringForKey("sectionName"));
        library->retitle(picked, title);
        break;
      }
    }
    const int before = delegate->changes;
    const Clock::time_point start = Clock::now();
    // The check runs right after save, so the run needs exactly one content-change event to have
    // arrived by the time save returns. Anything else ends the run.
    if (!library->context->save() || delegate->changes != before + 1) {
      state.SkipWithError("the change was not saved or not reported");
      break;
    }
    // The time is measured up to the delegate's event, not to save's return, and is given in
    // seconds for manual timing.
    state.SetIterationTime(std::chrono::duration<double>(delegate->at - start).count());
  }
  state.counters["books"] = static_cast<double>(controller->fetchedObjects().size());
}

const char* kKinds[] = {"insert", "delete", "rename"};

// For example, runName(2, true) gives "rename/refetch"; index 2 matches Change::Rename.
std::string runName(int kind, bool refetching) { return std::string(kKinds[kind]) + (refetching ? "/refetch" : "/in_place"); }

}  // namespace

int main(int argc, char** argv) {
  bench::initializeInterleaved(argc, argv);
  Library built;
  library = &built;
  for (bool refetching : {false, true})
    for (int kind = 0; kind < 3; ++kind)
      benchmark::RegisterBenchmark(runName(kind, refetching).c_str(), ChangeOne, static_cast<Change>(kind), refetching)
          ->Iterations(refetching ? kRefetchChanges : kInPlaceChanges)
          ->Repetitions(kRepetitions)
          ->ReportAggregatesOnly(true)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  // Finds the median aggregate of the run whose name begins with the given name and a slash. It
  // returns 0 when there is none, for example when the run was skipped.
  auto median = [&](const std::string& name) {
    for (const auto& [run, time] : collector.times)
      if (run.rfind(name + "/", 0) == 0 && run.ends_with("_median")) return time;
    return 0.0;
  };
  double slowest = 0, largestRatio = 0;
  for (int kind = 0; kind < 3; ++kind) {
    double inPlace = median(runName(kind, false)), refetch = median(runName(kind, true));
    // A zero median means a run failed or was skipped, so no ratio is printed.
    if (inPlace <= 0 || refetch <= 0) {
      std::fprintf(stderr, "library bench: a benchmark failed\n");
      return 1;
    }
    std::printf("%s of one book among %d: %.1f µs in place, %.1f µs by a full refetch (%.4f×)\n", kKinds[kind], kBooks, inPlace,
                refetch, inPlace / refetch);
    slowest = std::max(slowest, inPlace);
    largestRatio = std::max(largestRatio, inPlace / refetch);
  }
  std::printf("library: %.1f µs per change (goal < 2000 µs, and at most 0.1× a full refetch)\n", slowest);
  // Exits with 0 only when the slowest in-place median is under 2000 µs and every kind's ratio is
  // at most 0.1. For example, 150 µs against 3000 µs gives 0.05.
  return slowest < 2000 && largestRatio <= 0.1 ? 0 : 1;
}
