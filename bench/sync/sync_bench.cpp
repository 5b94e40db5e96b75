// Importing 10 000 highlight changes made on another machine (notes and styles edited, highlights
// made and deleted) into a library of 100 books with 100 000 highlights, against saving the same
// changes through the store's own context (journal included), in as many transactions. Beside it, the
// longest time the main thread could not run its loop during the import, and during a first import
// of the whole library (100 000 highlights) by a machine that joins.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "bench/support/collector.h"
#include "platform/base/uuid.h"
#include "platform/cloud/sync_file.h"
#include "platform/dispatch/run_loop.h"
#include "tests/platform/cloud/sync_machine.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using sync_testing::Machine;

namespace {

constexpr int kBooks = 100, kHighlightsPerBook = 1000, kChanges = 10000;

base::Dictionary highlightValues(int serial, int book) {
  return {{"id", "ID-" + std::to_string(serial)},
          {"date", 1.7e9 + serial},
          {"pagePath", "/chapter-" + std::to_string(serial % 50) + ".html"},
          {"pageIndex", -1},
          {"pageTitle", base::Value()},
          {"domTextRange", base::Data(96, static_cast<std::uint8_t>(serial))},
          {"type", serial % 6},
          {"note", serial % 3 ? base::Value() : base::Value("a note of some length")},
          {"file", "UID-" + std::to_string(book)}};
}

struct Library {
  testing_support::TempDir work;
  fs::path home = work.path() / "library", container = work.path() / "container";
  std::vector<cloud::Change> changes;  // made on the other machine
  int copies = 0;

  Library() {
    fs::create_directories(container);
    {
      auto machine = Machine::create(home, container);
      auto& context = *machine->context();
      int serial = 0;
      for (int b = 0; b < kBooks; ++b) {
        auto book = context.insertNewObjectForEntityForName("CHMFile");
        book->setValueForKey("filename", "book-" + std::to_string(b) + ".chm");
        book->setValueForKey("uid", "UID-" + std::to_string(b));
        book->setValueForKey("title", "Book " + std::to_string(b));
        for (int h = 0; h < kHighlightsPerBook; ++h) {
          auto highlight = context.insertNewObjectForEntityForName("CHMAnnotation");
          base::Dictionary values = highlightValues(++serial, b);
          values.erase("file");
          highlight->setValuesForKeysWithDictionary(values);
          highlight->setObjectForKey("file", book);
        }
        if (b % 10 == 9 && !context.save()) std::exit(1);
      }
      if (machine->pass()) {  // attached: the whole library is in the set
        std::fprintf(stderr, "sync bench: attaching failed\n");
        std::exit(1);
      }
    }
    // The other machine's changes: edits, new highlights and deletions, spread over the library.
    const std::string other = base::UUID().UUIDString();
    for (int i = 0; i < kChanges; ++i) {
      const int target = 1 + (i * 7919) % (kBooks * kHighlightsPerBook);
      const cloud::Clock stamp{1000 + (i >= kChanges / 2), other};
      switch (i % 5) {
        case 0:
        case 1:
        case 2:
          changes.push_back({cloud::Change::Kind::Update, "CHMAnnotation", "ID-" + std::to_string(target),
                             {{"note", "edited elsewhere " + std::to_string(i)}, {"type", i % 6}}, stamp});
          break;
        case 3: {
          base::Dictionary values = highlightValues(kBooks * kHighlightsPerBook + i, i % kBooks);
          values["id"] = "NEW-" + std::to_string(i);
          changes.push_back({cloud::Change::Kind::Insert, "CHMAnnotation", "NEW-" + std::to_string(i), values, stamp});
          break;
        }
        case 4: changes.push_back({cloud::Change::Kind::Delete, "CHMAnnotation", "ID-" + std::to_string(target), {}, stamp}); break;
      }
    }
    const fs::path folder = container / "Library" / other;
    fs::create_directories(folder);
    for (int part = 0; part < 2; ++part) {
      cloud::ChangeSet set{other, part + 1, 1000 + part, {}};
      set.changes.assign(changes.begin() + part * kChanges / 2, changes.begin() + (part + 1) * kChanges / 2);
      std::error_code ec;
      if (!cloud::writeSyncFile(folder, cloud::SyncFileName{cloud::SyncFileKind::Changes, set.sequence}, set.clock,
                                cloud::encodeChangeSet(set), ec))
        std::exit(1);
    }
  }

  // A copy of the library, its sync folder with it, for one run.
  std::pair<fs::path, fs::path> copy() {
    fs::path to = work.path() / ("copy-" + std::to_string(++copies));
    fs::create_directories(to);
    fs::copy(home, to / "library", fs::copy_options::recursive);
    fs::copy(container, to / "container", fs::copy_options::recursive);
    return {to / "library", to / "container"};
  }
};

Library* library;

// The main loop's pulse while `work` runs: the longest gap between two beats is the longest stall.
// Beside its length, how long the main thread itself ran in it: on a busy machine a gap may be the
// thread waiting for a processor, which a quiet machine does not make it do.
struct Stall {
  double seconds = 0, running = 0;
};

Stall longestStall, longestFirstImportStall;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

template <class Work>
Stall longestStallDuring(Work&& work) {
  auto& loop = dispatch::RunLoop::main();
  double last = loop.now(), lastRunning = threadSeconds();
  Stall worst;
  bool running = true;
  std::function<void()> beat = [&] {
    const double now = loop.now(), ran = threadSeconds();
    if (now - last > worst.seconds) worst = {now - last, ran - lastRunning};
    last = now;
    lastRunning = ran;
    if (running) loop.schedule(0.001, beat);
  };
  loop.schedule(0.001, beat);
  work();
  running = false;
  worst.seconds -= 0.001;
  return worst;
}

// Holds what an open list of the library keeps: the highlights of a few books, in memory.
std::vector<store::ManagedObjectPtr> openLists(store::Context& context) {
  auto request = store::FetchRequest::fetchRequestWithEntityName("CHMAnnotation");
  request.predicate = store::Predicate::predicateWithFormat(
      "file.uid = %@ OR file.uid = %@ OR file.uid = %@ OR file.uid = %@ OR file.uid = %@", {"UID-1", "UID-2", "UID-3", "UID-4", "UID-5"});
  return context.executeFetchRequest(request);
}

// Timed passes of a machine over a copy of the library and its sync folder: the machine is the
// library's own (`joining` false, with the lists a screen holds open) or one that joins.
void importPasses(benchmark::State& state, bool joining, Stall& longest) {
  for (auto _ : state) {
    state.PauseTiming();
    auto [home, container] = library->copy();
    auto machine = Machine::create(joining ? home.parent_path() / "joining" : home, container);
    auto held = openLists(*machine->context());
    state.ResumeTiming();
    const Stall stall = longestStallDuring([&] {
      if (machine->pass()) state.SkipWithError("the import failed");
    });
    state.PauseTiming();
    if (stall.seconds > longest.seconds) longest = stall;
    if (machine->contents().size() != kBooks + kBooks * kHighlightsPerBook + kChanges / 5 - kChanges / 5)
      state.SkipWithError("the import left the wrong records");
    held.clear();
    machine.reset();
    dispatch::RunLoop::main().runFor(0.01);
    state.ResumeTiming();
  }
}

void SyncImport(benchmark::State& state) { importPasses(state, false, longestStall); }
// A machine that joins takes in the whole library from the set.
void FirstImport(benchmark::State& state) { importPasses(state, true, longestFirstImportStall); }

void LocalSaves(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto [home, container] = library->copy();
    auto store = store::Store::open(sync_testing::libraryModel(), home / "store.sqlite");
    auto context = store::Context::create(sync_testing::libraryModel(), store);
    auto held = openLists(*context);
    state.ResumeTiming();
    std::map<std::string, store::ManagedObjectPtr> books;
    for (const auto& book : context->executeFetchRequest(store::FetchRequest::fetchRequestWithEntityName("CHMFile")))
      books[*book->stringForKey("uid")] = book;
    auto byID = [&](const std::string& id) {
      auto request = store::FetchRequest::fetchRequestWithEntityName("CHMAnnotation");
      request.predicate = store::Predicate::predicateWithFormat("id = %@", {id});
      auto found = context->executeFetchRequest(request);
      return found.empty() ? nullptr : found.front();
    };
    int unsaved = 0;
    for (const cloud::Change& change : library->changes) {
      if (change.kind == cloud::Change::Kind::Insert) {
        auto highlight = context->insertNewObjectForEntityForName("CHMAnnotation");
        base::Dictionary values = change.values;
        std::string book = *values["file"].string();
        values.erase("file");
        highlight->setValuesForKeysWithDictionary(values);
        highlight->setObjectForKey("file", books[book]);
      } else if (auto highlight = byID(change.globalIdentifier)) {
        if (change.kind == cloud::Change::Kind::Update) highlight->setValuesForKeysWithDictionary(change.values);
        else context->deleteObject(highlight);
      }
      if (++unsaved == 250) {  // as many transactions as the import
        if (!context->save()) state.SkipWithError("save failed");
        unsaved = 0;
      }
    }
    if (!context->save()) state.SkipWithError("save failed");
    state.PauseTiming();
    held.clear();
    context.reset();
    store.reset();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(SyncImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FirstImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LocalSaves)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Library built;
  library = &built;
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const double import = collector["SyncImport/iterations:3"], local = collector["LocalSaves/iterations:3"],
               first = collector["FirstImport/iterations:1"];
  if (import <= 0 || local <= 0 || first <= 0) {
    std::fprintf(stderr, "sync bench: a benchmark failed\n");
    return 1;
  }
  const Stall& worst = longestStall.seconds > longestFirstImportStall.seconds ? longestStall : longestFirstImportStall;
  const double stall = worst.seconds * 1000;
  std::printf("import of %d highlight changes from another machine: %.0f ms; the same changes saved through the context: "
              "%.0f ms; longest main-thread stall during the import: %.1f ms (the thread ran %.1f ms of it)\n",
              kChanges, import, local, longestStall.seconds * 1000, longestStall.running * 1000);
  std::printf("first import of the library (%d highlights) by a machine that joins: %.0f ms; longest main-thread stall "
              "during it: %.1f ms (the thread ran %.1f ms of it)\n",
              kBooks * kHighlightsPerBook, first, longestFirstImportStall.seconds * 1000, longestFirstImportStall.running * 1000);
  std::printf("sync: %.2f × local saves (goal ≤ 2×; longest main-thread stall beside it: %.1f ms, goal < 50 ms)\n",
              import / local, stall);
  return import <= 2 * local && stall < 50 ? 0 : 1;
}
