/*
 * Runs the real program with two fixture books plus a generated book of about 50 MB copied into
 * its documents. It clicks library rows by title and reads the program's timeline after each
 * press. The opens go in a fixed order: one cold open, ten warm opens alternating the two books,
 * three opens of putty.chm after removing the Caches folder, and then the generated book after
 * removing it again. If any open does not finish, the function returns at once, and figures not
 * yet measured stay at -1.
 */
#include "bench/reading-open/program_opens.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/search/generated_books.h"
#include "tests/reader/app/running_program.h"

namespace fs = std::filesystem;

namespace reading_open {

namespace {

constexpr int kWarmOpens = 10;  // alternately the two small books, ending on 草枕
constexpr int kNewBookOpens = 3;

// Takes the upper middle value for an even count, for example 3 from {1, 2, 3, 4}. It returns -1
// when empty, for example when no placeholder event was seen.
double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Open {
  double placeholder = -1, page = -1;
};

bool isRowLabel(const program_test::Widget& widget) {
  return widget.shown() && widget.type == "GtkLabel" && widget.within("GtkListView") && !widget.text.empty();
}

// Clicks the row and waits for the book's page; the times from the press, in ms.
Open clickAndWait(program_test::RunningProgram& program, const std::string& title) {
  auto row = program.waitForRow(title);
  // Only events after this size are scanned, so earlier opens cannot count. If the row is missing
  // or the click fails, both times stay at -1.
  std::size_t before = program.timeline().size();
  if (!row || !program.click(*row)) return {};
  Open open;
  std::int64_t press = -1;
  testing_support::waitFor(
      [&] {
        auto timeline = program.timeline();
        // Each poll rescans from before. The first press starts the clock, the placeholder keeps
        // the first "loading" after it, and page takes the last "page " event seen. If waitFor
        // times out, page stays at -1.
        for (std::size_t i = before; i < timeline.size(); ++i) {
          const auto& [at, event] = timeline[i];
          if (event == "press" && press < 0) press = at;
          else if (press >= 0 && event == "loading" && open.placeholder < 0) open.placeholder = (at - press) / 1000.0;
          else if (press >= 0 && event.starts_with("page ")) open.page = (at - press) / 1000.0;
        }
        return open.page >= 0;
      },
      program_test::kDeadline);
  return open;
}

void forgetVerdicts(program_test::RunningProgram& program) {
  std::error_code ec;
  // Errors are ignored through ec, for example when the folder does not exist yet.
  fs::remove_all(program.home() / "Caches", ec);
}

}  // namespace

ProgramOpens measureProgramOpens(const fs::path& work) {
  ProgramOpens figures;
  program_test::RunningProgram program({"putty.chm", "kusamakura.epub"});
  search_bench::GeneratedBook large, largeEPUB;
  // 50u << 20 is 52 428 800 bytes of pages. largeMegabytes instead reports the file's size divided
  // by 10^6.
  search_bench::makeEnglishBooks(work, 50u << 20, large, largeEPUB);
  figures.largeMegabytes = static_cast<double>(fs::file_size(large.file)) / 1e6;
  // Copied before start, so the library can list it.
  fs::copy_file(large.file, program.documents() / "generated.chm");
  if (!program.start()) {
    std::fprintf(stderr, "the program did not start:\n%s", program.output().c_str());
    return figures;
  }

  const std::string putty = "PuTTY User Manual", kusamakura = "草枕";
  figures.cold = clickAndWait(program, kusamakura).page;  // the first open of the process
  if (figures.cold < 0) return figures;
  std::vector<double> placeholders, warm;
  for (int i = 0; i < kWarmOpens; ++i) {
    Open open = clickAndWait(program, i % 2 == 0 ? putty : kusamakura);
    if (open.page < 0) return figures;
    // Only opens that logged "loading" add a placeholder time, so the placeholder median may cover
    // fewer than 10 opens.
    if (open.placeholder >= 0) placeholders.push_back(open.placeholder);
    warm.push_back(open.page);
  }
  figures.placeholder = median(placeholders);
  figures.warm = median(warm);

  // The last warm open left 草枕 open: putty.chm opens next, each time without its verdict.
  std::vector<double> fresh;
  for (int i = 0; i < kNewBookOpens; ++i) {
    forgetVerdicts(program);
    Open open = clickAndWait(program, putty);
    // Opening 草枕 after each putty.chm open means the next click on putty.chm switches books again.
    if (open.page < 0 || clickAndWait(program, kusamakura).page < 0) return figures;
    fresh.push_back(open.page);
  }
  figures.newBook = median(fresh);

  forgetVerdicts(program);
  // Its title is its file name: the generated book names none.
  figures.largeNewBook = clickAndWait(program, "generated").page;
  if (figures.largeNewBook < 0) {
    std::string rows;
    // When the generated book fails to open, the shown row labels are printed to help find which
    // title the library used.
    for (const auto& widget : program.widgets())
      if (isRowLabel(widget)) rows += " \"" + widget.text + "\"";
    std::fprintf(stderr, "the generated book did not open; the library's rows:%s\n%s", rows.c_str(), program.output().c_str());
  }
  program.stop();
  return figures;
}

}  // namespace reading_open
