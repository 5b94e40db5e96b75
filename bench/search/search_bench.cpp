// Whole-book search against extracting the book and grepping it, in the same run: a generated
// English book of 50 MB of HTML as CHM and as EPUB, and a Japanese book. Also the time from a
// cancel to the final report, and the peak memory of the searches.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "bench/search/generated_books.h"
#include "bench/support/collector.h"
#include "engine/chm_document.h"
#include "engine/chm_search_operation.h"
#include "platform/dispatch/run_loop.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using namespace search_bench;

namespace {

struct Book {
  std::string name;
  GeneratedBook generated;
  std::shared_ptr<CHMDocument> document;
  bool isEPUB = false;
};

fs::path gScratch;
std::shared_ptr<dispatch::OperationQueue> gQueue;

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Runs one search to its final report on the main run loop; answers the groups and results found.
std::pair<std::size_t, std::size_t> search(Book& book, const std::string& term) {
  CHMDocument::setCurrentDocument(book.document);
  book.document->setLastSearchInfo(nullptr);
  auto op = CHMSearchOperation::init();
  op->setSearchTerm(term);
  CHMSharedSearchResultGroups last;
  bool finished = false;
  op->setSearchingHandler([&](CHMSharedSearchResultGroups groups, bool done) {
    last = std::move(groups);
    finished = done;
  });
  gQueue->addOperation(op);
  dispatch::RunLoop::main().runUntil([&] { return finished; });
  std::size_t results = 0;
  if (last)
    for (const auto& g : *last) results += g->contents.size();
  return {last ? last->size() : 0, results};
}

void Search(benchmark::State& state, Book* book, std::string term) {
  std::pair<std::size_t, std::size_t> found;
  for (auto _ : state) found = search(*book, term);
  state.counters["pages"] = static_cast<double>(found.first);
  state.counters["hits"] = static_cast<double>(found.second);
}

// Where a search's time goes, page by page on one thread: reading, reading plus text extraction,
// and the whole page search. (Reading pages from several threads at once is slower than in order on
// one: chmlib restarts decompression for every jump, so the search reads in order.)
void ReadPages(benchmark::State& state, Book* book) {
  for (auto _ : state)
    for (const auto& path : *book->document->spine()) benchmark::DoNotOptimize(book->document->rawDataWithObjectPath(path));
}
void PlainTextOfPages(benchmark::State& state, Book* book) {
  for (auto _ : state)
    for (const auto& path : *book->document->spine())
      benchmark::DoNotOptimize(book->document->plainTextForHTMLAtObjectPath(path));
}
void SearchPages(benchmark::State& state, Book* book, std::string term) {
  base::TextFinder matcher(term);
  for (auto _ : state)
    for (const auto& path : *book->document->spine())
      benchmark::DoNotOptimize(CHMSearchResult::resultsBySearchingTerm(matcher, term, *book->document, path));
}

std::size_t countFiles(const fs::path& folder, const char* extension) {
  std::size_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == extension) ++n;
  return n;
}

// The baseline: unpack the whole book into a fresh folder, then count every occurrence of the term
// (the search, too, finds every hit, not only the first of each page).
void ExtractAndGrep(benchmark::State& state, Book* book, std::string term) {
  fs::path out = gScratch / ("extract-" + book->name);
  std::string extract = book->isEPUB ? "unzip -q -o " + quoted(book->generated.file) + " -d " + quoted(out)
                                     : "extract_chmLib " + quoted(book->generated.file) + " " + quoted(out) + " >/dev/null";
  std::string grep = "grep -roi -- '" + term + "' " + quoted(out) + " | wc -l > " + quoted(gScratch / "count");
  for (auto _ : state) {
    fs::remove_all(out);
    if (std::system(extract.c_str()) != 0 || std::system(grep.c_str()) != 0) state.SkipWithError("baseline failed");
  }
  std::size_t extracted = countFiles(out, book->isEPUB ? ".xhtml" : ".htm");
  if (extracted != book->generated.pages) state.SkipWithError("the baseline did not extract every page");
  std::size_t matching = 0;
  std::ifstream(gScratch / "count") >> matching;
  state.counters["hits"] = static_cast<double>(matching);
  state.counters["extracted"] = static_cast<double>(extracted);
}

// Cancels a frequent-term search at its 20th report; answers ms from cancel to the final report
// and the mean ms per page of the same search.
std::pair<double, double> cancelLatency(Book& book) {
  using Clock = std::chrono::steady_clock;
  CHMDocument::setCurrentDocument(book.document);
  book.document->setLastSearchInfo(nullptr);
  auto op = CHMSearchOperation::init();
  op->setSearchTerm(kFrequentTerm);
  int reports = 0;
  bool finished = false;
  Clock::time_point start = Clock::now(), cancelled, ended;
  op->setSearchingHandler([&](CHMSharedSearchResultGroups, bool done) {
    if (++reports == 20) {
      cancelled = Clock::now();
      op->cancel();
    }
    if (done) {
      ended = Clock::now();
      finished = true;
    }
  });
  gQueue->addOperation(op);
  dispatch::RunLoop::main().runUntil([&] { return finished; });
  auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  return {ms(ended - cancelled), ms(cancelled - start) / 20};
}

// Runs carry their settings in their names ("…/iterations:3/real_time").
double timeOf(const bench::Collector& collector, const std::string& name) {
  for (const auto& [runName, time] : collector.times)
    if (runName == name || runName.rfind(name + "/", 0) == 0) return time;
  return 0;
}

long peakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  testing_support::TempHome home;
  testing_support::TempDir work;
  gScratch = work.path();
  gQueue = CHMSearchOperation::makeSearchQueue();

  Book chm{"chm"}, epub{"epub"}, cjk{"cjk"};
  epub.isEPUB = true;
  makeEnglishBooks(work.path() / "english", 50u << 20, chm.generated, epub.generated);
  cjk.generated = makeCJKBook(work.path(), 12u << 20);
  for (Book* book : {&chm, &epub, &cjk}) {
    book->document = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(book->generated.file.string()));
    if (!book->document || !book->document->spine() || book->document->spine()->size() != book->generated.pages) {
      std::fprintf(stderr, "search bench: the %s book did not open with all its pages\n", book->name.c_str());
      return 1;
    }
    std::printf("%s book: %zu pages, %.1f MB of HTML, file %.1f MB\n", book->name.c_str(), book->generated.pages,
                book->generated.htmlBytes / 1e6, fs::file_size(book->generated.file) / 1e6);
  }
  std::ofstream("/proc/self/clear_refs") << "5";  // peak memory from here on: the searches only
  long baseKiB = peakKiB();

  struct Case {
    Book* book;
    std::string label, term;
  };
  std::vector<Case> cases;
  for (Book* book : {&chm, &epub}) {
    cases.push_back({book, "rare", kRareTerm});
    cases.push_back({book, "frequent", kFrequentTerm});
    cases.push_back({book, "missing", kMissingTerm});
  }
  cases.push_back({&cjk, "rare", kCJKRareTerm});
  cases.push_back({&cjk, "frequent", kCJKFrequentTerm});
  cases.push_back({&cjk, "missing", kCJKMissingTerm});
  for (const Case& c : cases) {
    std::string suffix = c.book->name + "/" + c.label;
    benchmark::RegisterBenchmark(("Search/" + suffix).c_str(), Search, c.book, c.term)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark(("ExtractGrep/" + suffix).c_str(), ExtractAndGrep, c.book, c.term)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  }
  for (Book* book : {&chm, &cjk}) {
    benchmark::RegisterBenchmark(("Breakdown/read/" + book->name).c_str(), ReadPages, book)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark(("Breakdown/text/" + book->name).c_str(), PlainTextOfPages, book)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark(("Breakdown/pages/" + book->name).c_str(), SearchPages, book,
                                 std::string(book == &chm ? kMissingTerm : kCJKMissingTerm))
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  }
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  long peak = peakKiB();

  double worst = 0;
  bool failed = false;
  for (const Case& c : cases) {
    std::string suffix = c.book->name + "/" + c.label;
    double ours = timeOf(collector, "Search/" + suffix), baseline = timeOf(collector, "ExtractGrep/" + suffix);
    if (ours <= 0 || baseline <= 0) {
      failed = true;
      continue;
    }
    std::printf("%-14s search %8.1f ms, extract+grep %8.1f ms, ratio %.2f\n", suffix.c_str(), ours, baseline, ours / baseline);
    worst = std::max(worst, ours / baseline);
  }
  auto [cancelMs, pageMs] = cancelLatency(chm);
  std::printf("cancel to final report: %.2f ms (one page takes %.2f ms on average)\n", cancelMs, pageMs);
  std::printf("peak memory during the searches: %.1f MB (%.1f MB before them)\n", peak / 1024.0, baseKiB / 1024.0);
  if (failed) {
    std::fprintf(stderr, "search bench: a benchmark failed\n");
    return 1;
  }
  std::printf("search: %.2f ratio of searching to extract+grep, largest over all books (goal 2.0)\n", worst);
  return 0;
}
