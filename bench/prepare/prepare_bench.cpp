// Page preparation against reading the same objects raw, on a real book and a generated CJK book,
// and on long one-line XHTML pages (preparation must stay linear).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/support/collector.h"
#include "engine/chm_document.h"
#include "engine/page_preparation.h"
#include "reader/chm_page_resources.h"
#include "tests/engine/book_fixtures.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

namespace {

// An empty pages list means the book did not open or has no spine; main treats both as failure.
struct Book {
  std::shared_ptr<CHMDocument> document;
  std::vector<std::string> pages;
};

// Passed to the benchmarks by address, so they must stay alive through RunSpecifiedBenchmarks.
Book gPutty, gCJK;

Book open(const fs::path& file) {
  Book book;
  book.document = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(file.string()));
  if (!book.document) return book;
  // The resources the reading screen injects.
  CHMSetPageResources(*book.document, "body { font-family: 'PT Mono'; font-size: 16px; line-height: 1.5; }", true);
  // The spine is copied, so both benchmarks walk the same fixed list of paths.
  if (book.document->spine()) book.pages = *book.document->spine();
  return book;
}

// 300 pages of Japanese text in Shift_JIS, each a few kilobytes, compiled with chmcmd.
fs::path makeCJKBook(const fs::path& work) {
  fs::path folder = work / "cjk";
  fs::create_directories(folder);
  std::string project =
      "[OPTIONS]\nCompiled file=book.chm\nContents file=toc.hhc\nDefault topic=p0.htm\nTitle=CJK\n\n[FILES]\n";
  std::string contents = "<html><body><ul>\n";
  const std::string sentence = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。";
  for (int i = 0; i < 300; ++i) {
    std::string page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\"><title>第" +
                       std::to_string(i) + "章</title></head><body>";
    // Each page holds 40 copies of the sentence.
    for (int k = 0; k < 40; ++k) page += "<p>" + sentence + "</p>\n";
    page += "</body></html>\n";
    std::string name = "p" + std::to_string(i) + ".htm";
    book_fixtures::writeFile(folder / name, page);
    // Converted after writing, so the bytes on disk match the charset the page's meta tag
    // declares.
    book_fixtures::convertFile(folder / name, "SHIFT_JIS");
    project += name + "\n";
    contents += "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Chapter " + std::to_string(i) +
                "\"><param name=\"Local\" value=\"" + name + "\"></object>\n";
  }
  book_fixtures::writeFile(folder / "book.hhp", project);
  book_fixtures::writeFile(folder / "toc.hhc", contents + "</ul></body></html>\n");
  return book_fixtures::compileCHM(folder);
}

// One iteration reads every spine page, so its time covers the whole book; main divides it by the
// page count.
void ReadRaw(benchmark::State& state, Book* book) {
  for (auto _ : state)
    for (const auto& path : book->pages) benchmark::DoNotOptimize(book->document->rawDataWithObjectPath(path));
  state.counters["pages"] = static_cast<double>(book->pages.size());
}

// Same loop and pages as ReadRaw, but through dataWithObjectPath. That way the two times for one
// book differ only in the read call.
void Prepare(benchmark::State& state, Book* book) {
  for (auto _ : state)
    for (const auto& path : book->pages) benchmark::DoNotOptimize(book->document->dataWithObjectPath(path));
  state.counters["pages"] = static_cast<double>(book->pages.size());
}

// An EPUB page on one line, full of self-closing tags, of the given size.
void PrepareOneLine(benchmark::State& state) {
  std::string page = "<?xml version='1.0' encoding='utf-8'?><!DOCTYPE html><html><head></head><body>";
  while (page.size() < static_cast<size_t>(state.range(0))) page += "<p class='c'>word <span id='x'/>text<br/></p>";
  page += "</body></html>";
  CHMPageResources resources;
  resources.extraJSFiles = {"tomelet"};
  for (auto _ : state) benchmark::DoNotOptimize(CHMPreparedHTMLData(page, resources, {.isEPUB = true}));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  testing_support::TempHome home;
  testing_support::TempDir work;
  gPutty = open(testing_support::sharedFixture("putty.chm"));
  gCJK = open(makeCJKBook(work.path()));
  if (gPutty.pages.empty() || gCJK.pages.empty()) {
    std::fprintf(stderr, "prepare bench: a book did not open\n");
    return 1;
  }
  benchmark::RegisterBenchmark("ReadRaw/putty", ReadRaw, &gPutty)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Prepare/putty", Prepare, &gPutty)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReadRaw/cjk", ReadRaw, &gCJK)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Prepare/cjk", Prepare, &gCJK)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PrepareOneLine", PrepareOneLine)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  double rawPutty = collector["ReadRaw/putty"], prepPutty = collector["Prepare/putty"];
  double rawCJK = collector["ReadRaw/cjk"], prepCJK = collector["Prepare/cjk"];
  double oneMB = collector["PrepareOneLine/1048576"], fourMB = collector["PrepareOneLine/4194304"];
  // Any zero time means a benchmark was skipped or missing.
  if (rawPutty <= 0 || prepPutty <= 0 || rawCJK <= 0 || prepCJK <= 0 || oneMB <= 0 || fourMB <= 0) {
    std::fprintf(stderr, "prepare bench: a benchmark failed\n");
    return 1;
  }
  // The times are in ms per whole book, so × 1000 / pages gives µs per page. For example, 50 ms
  // over 200 pages is 250 µs.
  std::printf("putty.chm: %zu pages, %.1f µs per page prepared, %.1f µs raw (%.2f×)\n", gPutty.pages.size(),
              prepPutty * 1000 / gPutty.pages.size(), rawPutty * 1000 / gPutty.pages.size(), prepPutty / rawPutty);
  std::printf("CJK book: %zu pages, %.1f µs per page prepared, %.1f µs raw (%.2f×)\n", gCJK.pages.size(),
              prepCJK * 1000 / gCJK.pages.size(), rawCJK * 1000 / gCJK.pages.size(), prepCJK / rawCJK);
  // The input is four times larger, so linear preparation gives a ratio near 4.
  std::printf("one-line XHTML page: 1 MB %.2f ms, 4 MB %.2f ms (%.2f×, goal at most 5×)\n", oneMB, fourMB, fourMB / oneMB);
  double ratio = std::max(prepPutty / rawPutty, prepCJK / rawCJK);
  std::printf("prepare: %.2f ratio of preparing to reading raw (goal 1.5)\n", ratio);
  // The goals are only printed; the exit status depends only on every benchmark producing a time.
  return 0;
}
