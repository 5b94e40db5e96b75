// One page's highlights fetched through the store and through a bare prepared statement over the
// same file, and the save of one new highlight. A library of 100 books with 1000 highlights each
// (20 on each of 50 pages).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "bench/support/collector.h"
#include "platform/store/context.h"
#include "tests/support/temp_home.h"

namespace {

// 100 × 50 × 20 gives 100,000 highlights, with exactly 20 on each book and page pair, a count both
// fetch benchmarks check.
constexpr int kBooks = 100, kPagesPerBook = 50, kHighlightsPerPage = 20;

struct Library {
  testing_support::TempDir work;
  // Initialised from work, which is declared first and is therefore constructed first.
  std::filesystem::path folder = work.path();
  std::shared_ptr<store::Store> store;
  std::shared_ptr<store::Context> context;
  std::shared_ptr<store::ManagedObject> firstBook;

  Library() {
    auto model = store::Model::modelNamed("Tomelet");
    if (!model) {
      std::fprintf(stderr, "store bench: no model resource (TOMELET_RESOURCES)\n");
      std::exit(1);
    }
    store = store::Store::open(model, folder / "library.sqlite");
    context = store::Context::create(model, store);
    // A running serial keeps ids and dates unique across the whole library, so sorting by date
    // gives one fixed order.
    int serial = 0;
    for (int b = 0; b < kBooks; ++b) {
      auto book = context->insertNewObjectForEntityForName("CHMFile");
      book->setValueForKey("filename", "book-" + std::to_string(b) + ".chm");
      book->setValueForKey("uid", "UID-" + std::to_string(b));
      book->setValueForKey("title", "Book " + std::to_string(b));
      if (!firstBook) firstBook = book;
      for (int p = 0; p < kPagesPerBook; ++p)
        for (int h = 0; h < kHighlightsPerPage; ++h) {
          auto note = context->insertNewObjectForEntityForName("CHMAnnotation");
          note->setValueForKey("id", "ID-" + std::to_string(++serial));
          note->setValueForKey("pagePath", "/chapter-" + std::to_string(p) + ".html");
          note->setValueForKey("date", 1.7e9 + serial);
          note->setValueForKey("type", h % 6);
          note->setValueForKey("domTextRange", base::Data(96, static_cast<std::uint8_t>(h)));
          // Only highlights with h divisible by 3 get note text; the others store an empty value.
          note->setValueForKey("note", h % 3 ? base::Value() : base::Value("a note of some length"));
          note->setObjectForKey("file", book);
        }
      // Saves after books 9, 19, …, 99, so every object is saved before the benchmarks run; a
      // failed save ends the program.
      if (b % 10 == 9 && !context->save()) std::exit(1);
    }
  }
  // Releases the context before the store, and both before the TempDir member removes the folder.
  ~Library() {
    context.reset();
    store.reset();
  }
};

Library* library;
int rotation = 0;

std::pair<std::string, std::string> nextPage() {
  ++rotation;
  // Book is rotation % 100 and page is (rotation / 100) % 50; e.g. rotation 1 gives UID-1 and
  // chapter-0, and rotation 100 gives UID-0 and chapter-1. Both fetch benchmarks share the
  // counter.
  return {"UID-" + std::to_string(rotation % kBooks), "/chapter-" + std::to_string((rotation / kBooks) % kPagesPerBook) + ".html"};
}

void StoreFetch(benchmark::State& state) {
  for (auto _ : state) {
    auto [uid, path] = nextPage();
    store::FetchRequest request = store::FetchRequest::fetchRequestWithEntityName("CHMAnnotation");
    request.predicate = store::Predicate::predicateWithFormat("file.uid = %@ AND pagePath = %@", {uid, path});
    request.sortDescriptors = {{"date", true}};
    auto highlights = library->context->executeFetchRequest(request);
    // SaveOneHighlight adds highlights to book 0's chapter-0 and is registered after both fetch
    // benchmarks.
    if (highlights.size() != kHighlightsPerPage) state.SkipWithError("wrong number of highlights");
    benchmark::DoNotOptimize(highlights.data());
  }
}

// The same query written by hand, every column read, on a connection of its own.
void BareFetch(benchmark::State& state) {
  sqlite3* db = nullptr;
  // A separate read-only connection that reads the file the store saved, using the store's table
  // and column names directly.
  sqlite3_open_v2((library->folder / "library.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT a.Z_PK, a.Z_ENT, a.id, a.date, a.pagePath, a.pageIndex, a.pageTitle, a.domTextRange, a.type, "
                     "a.note, a.file FROM CHMManagedPagePosition a JOIN WPJFMFile f ON f.Z_PK = a.file "
                     "WHERE a.Z_ENT = 'CHMAnnotation' AND f.uid = ? AND a.pagePath = ? ORDER BY a.date",
                     -1, &stmt, nullptr);
  for (auto _ : state) {
    auto [uid, path] = nextPage();
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because uid and path are
    // destroyed at the end of the iteration.
    sqlite3_bind_text(stmt, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, path.c_str(), -1, SQLITE_TRANSIENT);
    int rows = 0;
    std::size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        // Reading each value as a blob before asking for its size converts it first, so bytes
        // counts what was actually read.
        sqlite3_column_blob(stmt, c);
        bytes += sqlite3_column_bytes(stmt, c);
      }
    }
    // Resetting lets the statement be bound and stepped again on the next iteration; finalize and
    // close run only after the loop.
    sqlite3_reset(stmt);
    if (rows != kHighlightsPerPage) state.SkipWithError("wrong number of highlights");
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

void SaveOneHighlight(benchmark::State& state) {
  int serial = 0;
  for (auto _ : state) {
    auto note = library->context->insertNewObjectForEntityForName("CHMAnnotation");
    note->setValueForKey("id", "NEW-" + std::to_string(++serial));
    note->setValueForKey("pagePath", "/chapter-0.html");
    note->setValueForKey("date", 1.8e9 + serial);
    note->setValueForKey("domTextRange", base::Data(96, 1));
    note->setObjectForKey("file", library->firstBook);
    // Each iteration pays for a full save of one new object, not a batch.
    if (!library->context->save()) state.SkipWithError("save failed");
  }
}

}  // namespace

BENCHMARK(StoreFetch)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BareFetch)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(SaveOneHighlight)->Unit(benchmark::kMicrosecond)->Iterations(500);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Library built;
  library = &built;
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  // These keys must match the names the library gives the registered settings; the collector
  // answers 0 for any missing or failed run, which the check below treats as failure.
  double store = collector["StoreFetch/min_time:1.000"];
  double bare = collector["BareFetch/min_time:1.000"];
  double save = collector["SaveOneHighlight/iterations:500"];
  if (store <= 0 || bare <= 0 || save <= 0) {
    std::fprintf(stderr, "store bench: a benchmark failed\n");
    return 1;
  }
  std::printf("store fetch of one page's %d highlights: %.1f µs; bare sqlite3 statement: %.1f µs (%.2f×); "
              "saving one new highlight: %.1f µs\n",
              kHighlightsPerPage, store, bare, store / bare, save);
  std::printf("store: %.1f µs (goal < 1000 µs and ≤ 1.5× bare sqlite3)\n", store);
  // Passes only under 1000 µs and within 1.5× of the bare statement, e.g. with bare at 400 µs the
  // store must take at most 600 µs.
  return store < 1000 && store <= 1.5 * bare ? 0 : 1;
}
