// Reading every object of a book through CHMDocument against bare chmlib with the same block cache,
// on putty.chm and on a generated book of 500 pages.
#include <benchmark/benchmark.h>
#include <chm_lib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/support/interleaved.h"
#include "engine/chm_container.h"
#include "engine/chm_document.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGeneratedPages = 500;

// Each book read by the benchmarks: its file and the paths of its objects, filled in once by main
// before any benchmark runs, so every reader of one book reads the same list in the same order.
struct Book {
  fs::path file;
  std::vector<std::string> objects;  // every object with bytes, in directory order
};
// Keyed by the name used in the benchmark names ("putty", "generated"); std::map iterates in key
// order, so registration and the report follow that order.
std::map<std::string, Book> books;

// Lists the objects through chmlib itself; a file chmlib cannot open gives an empty list, which
// main treats as failure.
std::vector<std::string> listObjects(const fs::path& file) {
  std::vector<std::string> objects;
  chmFile* chm = chm_open(file.c_str());
  if (!chm) return objects;
  chm_enumerate(
      chm, CHM_ENUMERATE_FILES | CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_SPECIAL,
      [](chmFile*, chmUnitInfo* info, void* context) -> int {
        // Only objects with bytes and a path under '/' are kept, and the callback continues the
        // enumeration for every entry.
        if (info->length > 0 && info->path[0] == '/')
          static_cast<std::vector<std::string>*>(context)->emplace_back(info->path);
        return CHM_ENUMERATOR_CONTINUE;
      },
      &objects);
  chm_close(chm);
  return objects;
}

// A book of many pages of varied text, compiled with chmcmd.
fs::path generateBook(const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream project(folder / "book.hhp");
  project << "[OPTIONS]\nCompiled file=book.chm\nContents file=toc.hhc\nDefault topic=p0.htm\nTitle=Generated\n\n[FILES]\n";
  std::ofstream toc(folder / "toc.hhc");
  toc << "<html><body><ul>\n";
  // Fixed seed, so every run compiles the same text: each word advances seed = seed * 1103515245 +
  // 12345 (wrapping in unsigned), takes bits 16 and up modulo 16 for the word, and ends a sentence
  // about one time in seven.
  unsigned seed = 12345;
  const char* words[] = {"reader", "page", "chapter", "encoding", "container", "object", "spine", "contents",
                         "window", "string", "block", "cache", "lzx", "archive", "system", "locale"};
  for (int i = 0; i < kGeneratedPages; ++i) {
    std::string name = "p" + std::to_string(i) + ".htm";
    project << name << "\n";
    toc << "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Page " << i
        << "\"><param name=\"Local\" value=\"" << name << "\"></object>\n";
    std::ofstream page(folder / name);
    page << "<html><head><title>Page " << i << "</title></head><body>\n";
    for (int p = 0; p < 12; ++p) {
      page << "<p>";
      for (int w = 0; w < 60; ++w) {
        seed = seed * 1103515245 + 12345;
        page << words[(seed >> 16) % 16] << ((seed >> 8) % 7 == 0 ? ". " : " ");
      }
      page << "</p>\n";
    }
    page << "</body></html>\n";
  }
  toc << "</ul></body></html>\n";
  // Closing flushes both files to disk before chmcmd reads them.
  project.close();
  toc.close();
  std::string command = "cd '" + folder.string() + "' && chmcmd --no-html-scan --verbosity 0 book.hhp >/dev/null 2>&1";
  // An empty path here makes listObjects find no objects, and main then exits with 1.
  if (std::system(command.c_str()) != 0) return {};
  // chmcmd misstates the first directory listing chunk (offset 0x20 of the ITSP header).
  fs::path chm = folder / "book.chm";
  // Opened for reading and writing so the header can be patched in place without truncating the
  // file.
  std::fstream file(chm, std::ios::in | std::ios::out | std::ios::binary);
  std::string head(4096, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  auto itsp = head.find("ITSP");
  if (itsp == std::string::npos) return {};
  // The read sets failbit when the book is shorter than 4096 bytes; clearing it lets the seek and
  // write go through.
  file.clear();
  file.seekp(static_cast<std::streamoff>(itsp + 0x20));
  file.write("\0\0\0\0", 4);
  return chm;
}

// Opens the book once outside the timed loop, so only reads are timed; bytes adds up over all
// iterations so SetBytesProcessed gives throughput.
void ThroughDocument(benchmark::State& state, const std::string& name) {
  const Book& book = books.at(name);
  auto doc = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(book.file.string()));
  if (!doc) return state.SkipWithError("book does not open");
  size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& path : book.objects) {
      auto data = doc->rawDataWithObjectPath(path);
      if (!data) return state.SkipWithError(("unreadable " + path).c_str());
      bytes += data->size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// The reading screen asks whether each object a page names exists; 200 asks on one EPUB page.
void EPUBExistence(benchmark::State& state, const fs::path& file, const std::string& path) {
  // Only the 200 existence checks inside the loop are timed, not the opening.
  auto doc = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(file.string()));
  if (!doc) return state.SkipWithError("book does not open");
  for (auto _ : state)
    for (int i = 0; i < 200; ++i)
      if (!doc->objectExistsOnPath(path)) return state.SkipWithError("object missing");
}

// Reads the same objects straight through chmlib with the given block cache size, each into a
// fresh buffer that is freed before its length is checked.
void BareChmlib(benchmark::State& state, const std::string& name, int blocksCached) {
  const Book& book = books.at(name);
  chmFile* chm = chm_open(book.file.c_str());
  if (!chm) return state.SkipWithError("book does not open");
  // Set before any read, so every iteration runs with this cache size.
  chm_set_param(chm, CHM_PARAM_MAX_BLOCKS_CACHED, blocksCached);
  size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& path : book.objects) {
      chmUnitInfo info;
      if (chm_resolve_object(chm, path.c_str(), &info) != CHM_RESOLVE_SUCCESS) return state.SkipWithError("resolve");
      auto* buffer = static_cast<unsigned char*>(std::malloc(info.length));
      LONGINT64 read = chm_retrieve_object(chm, &info, buffer, 0, static_cast<LONGINT64>(info.length));
      std::free(buffer);
      if (read != static_cast<LONGINT64>(info.length)) return state.SkipWithError("retrieve");
      bytes += static_cast<size_t>(read);
    }
  }
  chm_close(chm);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Prints as the console reporter does and keeps each benchmark's median CPU time in milliseconds,
// keyed by its registered name; runs with errors leave no entry.
struct Collector : benchmark::ConsoleReporter {
  // CPU time: the build machines are shared, and reading a book is not waiting for anything.
  std::map<std::string, double> milliseconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred && run.aggregate_name == "median")
        milliseconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Runs of the two readers alternate.
  bench::initializeInterleaved(argc, argv);
  const char* fixtures = std::getenv("TOMELET_FIXTURES");
  // The process id keeps concurrent runs from sharing one generated book.
  fs::path work = fs::temp_directory_path() / ("tomelet-bench-container-" + std::to_string(::getpid()));
  // The fixture folder comes from TOMELET_FIXTURES, else a path relative to the working directory.
  books["putty"] = {fs::path(fixtures ? fixtures : "../shared/fixtures") / "putty.chm", {}};
  books["generated"] = {generateBook(work), {}};
  for (auto& [name, book] : books) {
    book.objects = listObjects(book.file);
    if (book.objects.empty()) {
      std::fprintf(stderr, "container bench: %s has no objects\n", name.c_str());
      return 1;
    }
  }
  for (const auto& [name, book] : books) {
    // Every reader gets the same settings: 7 repetitions of at least 0.2 s each, medians only.
    auto configure = [](benchmark::internal::Benchmark* b) {
      b->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->MinTime(0.2);
    };
    configure(benchmark::RegisterBenchmark(("document/" + name).c_str(), ThroughDocument, name));
    configure(benchmark::RegisterBenchmark(("chmlib/" + name).c_str(), BareChmlib, name, kCHMBlocksCached));
    configure(benchmark::RegisterBenchmark(("chmlib-default-cache/" + name).c_str(), BareChmlib, name, 5));
  }
  fs::path kusamakura = fs::path(fixtures ? fixtures : "../shared/fixtures") / "kusamakura.epub";
  benchmark::RegisterBenchmark("epub-existence/kusamakura", EPUBExistence, kusamakura, std::string("/xhtml/四.xhtml"))
      ->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->MinTime(0.2);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  // The generated book is removed only after every benchmark has run.
  fs::remove_all(work);

  // Sums over both books, so the ratio weighs each book by its time, not equally.
  double ours = 0, bare = 0;
  for (const auto& [name, book] : books) {
    // operator[] yields 0 for a benchmark that failed or never reported, which the check below
    // catches.
    double d = collector.milliseconds["document/" + name], c = collector.milliseconds["chmlib/" + name];
    double c5 = collector.milliseconds["chmlib-default-cache/" + name];
    if (d <= 0 || c <= 0) {
      std::fprintf(stderr, "container bench: a benchmark failed\n");
      return 1;
    }
    std::printf("%s: %zu objects; document %.2f ms, chmlib %.2f ms with %d cached blocks (%.2f×), %.2f ms with 5\n",
                name.c_str(), book.objects.size(), d, c, kCHMBlocksCached, d / c, c5);
    ours += d;
    bare += c;
  }
  std::printf("epub existence: 200 calls on one page of kusamakura.epub in %.3f ms\n",
              collector.milliseconds["epub-existence/kusamakura"]);
  // For example, document 11 ms and chmlib 10 ms on each book give 22 / 20 = 1.10, which still
  // passes.
  double ratio = ours / bare;
  std::printf("container: %.2f × bare chmlib (goal ≤ 1.10)\n", ratio);
  return ratio <= 1.10 ? 0 : 1;
}
