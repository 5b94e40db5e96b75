// Drawing a page's stored highlights on the reading screen in the real web engine: a 1 MB page with
// 500 stored highlights, 100 of them with notes, from the page's load finished (the screen takes the
// page in) to the last highlight drawn and the last note mark placed; against drawing the same 500
// ranges with a bare loop of the annotator's own call in one script on the same page, freshly
// loaded, in the same run (the two sides' runs interleaved).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/support/collector.h"
#include "bench/support/interleaved.h"
#include "engine/chm_document.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/base/user_defaults.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/font.h"
#include "platform/ui/window.h"
#include "platform/web/script_call.h"
#include "reader/chm_page_view_controller.h"
#include "reader/chm_reader_state.h"
#include "reader/chm_records.h"
#include "reader/preferences.h"
#include "tests/engine/book_fixtures.h"
#include "platform/gtk/webkit_engine.h"
#include "tests/support/hosted_web_view.h"
#include "tests/support/temp_home.h"
#include "toolkit/model/property_model.h"
#include "toolkit/web/web_view_extensions.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kParagraphs = 4000;  // of about 260 bytes: a 1 MB page
constexpr int kHighlights = 500;
constexpr int kNoteEvery = 5;       // 100 notes
constexpr int kRuns = 15;
constexpr double kDeadline = 60;

std::shared_ptr<CHMPageViewController> gScreen;
std::shared_ptr<CHMDocument> gBook;
std::shared_ptr<CHMFile> gRecord;
std::string gBareLoop;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "highlights bench: %s\n", what);
  std::_Exit(1);  // with the windows up, the exit handlers would take GTK down first
}

bool until(const std::function<bool()>& done) { return dispatch::RunLoop::main().runUntil(done, kDeadline); }

std::string page() {
  std::string html = "<html><head><title>Page</title></head><body>";
  for (int i = 0; i < kParagraphs; ++i) {
    html += "<p id='p" + std::to_string(i) + "'>Paragraph " + std::to_string(i) +
            ": the quick brown fox jumps over the lazy dog while five dozen liquor jugs are packed in my box, "
            "and <i>sphinx of black quartz</i> judges the vow of the waltzing nymphs by the quiet river bank.</p>";
  }
  return html + "</body></html>";
}

// Reloads the page; with `drawn` the screen draws the stored highlights as the page comes in. Answers
// the seconds from the page's load finished (its title taken in) to the last note mark placed, or
// for the bare side, the load alone.
double reload(bool drawn) {
  CHMReaderState::setFile(*gBook, drawn ? gRecord : nullptr);
  auto web = gScreen->chmWebView();
  evalJavaScript(*web, "window.benchOldPage = true");
  std::optional<Clock::time_point> finished;
  auto watch = gScreen->titleView()->textLabel()->observe("text", [&] {
    if (gScreen->titleView()->textLabel()->text() == "Page") finished = Clock::now();
  });
  web->reload();
  std::size_t marks = drawn ? kHighlights / kNoteEvery : 0;
  bool done = until([&] { return finished && gScreen->annotationNoteMarks().size() == marks && !web->isLoading(); });
  if (!done || evalJavaScript(*web, "window.benchOldPage === undefined") != base::Value(1)) fail("the page did not load again");
  return std::chrono::duration<double>(Clock::now() - *finished).count();
}

double screenRun() {
  double seconds = reload(true);
  auto count = evalJavaScript(*gScreen->chmWebView(), "document.querySelectorAll('wpjannotation').length");
  if (!count || count->integer().value_or(0) < kHighlights) fail("the screen did not draw every highlight");
  return seconds;
}

double bareRun() {
  reload(false);
  auto start = Clock::now();
  auto count = evalJavaScript(*gScreen->chmWebView(), gBareLoop);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!count || count->integer().value_or(0) < kHighlights) fail("the bare loop did not draw every highlight");
  return seconds;
}

void Run(benchmark::State& state, double (*run)()) {
  for (auto _ : state) state.SetIterationTime(run());
}

}  // namespace

int main(int argc, char** argv) {
  bench::initializeInterleaved(argc, argv);
  testing_support::TempHome home;
  testing_support::TempDir work;
  base::UserDefaults::resetStandardUserDefaultsForTesting();
  CHMPreferences::setupAppDefaults();
  WPJFMConfiguration::sharedConfiguration().setManagedObjectModelName("Tomelet");
  CHMRegisterRecordClasses();
  gtk::WebKitEngine::installAsDefaultEngine();
  fs::create_directories(home.documents());
  auto file = book_fixtures::generateCHM(work.path() / "book", {{"page.htm", page()}}, {{"Page", "page.htm"}});
  fs::copy_file(file, home.documents() / "book.chm");
  auto center = WPJFMDataCenter::sharedCenter();
  auto context = center->mainManagedObjectContext();
  gRecord = std::dynamic_pointer_cast<CHMFile>(center->addFileWithURL(
      base::URL::fileURLWithPath((home.documents() / "book.chm").string()), CHMFile::kEntityName,
      {{"title", "Book"}, {"uid", "book.chm"}}, nullptr));
  context->save();

  gScreen = CHMPageViewController::initWithCHMDocument(nullptr);
  auto window = ui::Window::initWithFrame({{0, 0}, {800, 600}});
  window->setRootViewController(gScreen);
  window->makeKeyAndVisible();
  gBook = CHMDocument::initWithFileURL(*gRecord->fileURL());
  if (!gBook) fail("the book did not open");
  CHMReaderState::setFile(*gBook, gRecord);
  gScreen->setDocument(gBook);
  testing_support::hostInPlainWindow(gScreen->chmWebView());
  if (!until([] { return gScreen->titleView()->textLabel()->text() == "Page" && !gScreen->chmWebView()->isLoading(); }))
    fail("the page did not load");

  // 500 ranges spread over the page, as the page script describes a selection.
  auto ranges = evalJavaScript(*gScreen->chmWebView(), web::scriptCall(
      "(function (count, step) { var out = [], sel = getSelection();"
      " for (var i = 0; i < count; i++) { var p = document.getElementById('p' + i * step);"
      "   var r = WPJHighlighter.rangeOf(p, 20, 80); sel.removeAllRanges(); sel.addRange(r);"
      "   out.push(WPJWebViewAnnotator.getSelectionDOMTextRange()); }"
      " sel.removeAllRanges(); return out; })",
      {kHighlights, kParagraphs / kHighlights}));
  if (!ranges || !ranges->array() || ranges->array()->size() != kHighlights) fail("the page gave no ranges");
  base::Array bare;
  auto date = std::chrono::system_clock::now() - std::chrono::hours(1);
  for (int i = 0; i < kHighlights; ++i) {
    auto range = wpj_initWithDictionary<WPJDOMTextRange>(*(*ranges->array())[i].dictionary());
    auto h = std::dynamic_pointer_cast<CHMAnnotation>(context->insertNewObjectForEntityForName(CHMAnnotation::kEntityName));
    std::string id = "h" + std::to_string(i);
    h->setId(id);
    h->setType(static_cast<std::int16_t>(i % 6));
    h->setDate(date + std::chrono::seconds(i));
    h->setPagePath("/page.htm");
    h->setDomTextRange(range);
    if (i % kNoteEvery == 0) h->setNote("note " + std::to_string(i));
    gRecord->addAnnotation(h);
    bare.push_back(base::Array{*range->nodeSerialization(), *range->characterRangeSerialization(),
                               base::Dictionary{{"id", id}, {"class", "type" + std::to_string(i % 6)}}});
  }
  context->save();
  gBareLoop = web::scriptCall(
      "(function (infos) { for (var i = 0; i < infos.length; i++)"
      " WPJWebViewAnnotator.annotateCharRanges(infos[i][0], infos[i][1], 'wpjannotation', infos[i][2]);"
      " return document.querySelectorAll('wpjannotation').length; })",
      {base::Value(bare)});

  for (auto [name, run] : {std::pair{"Highlights/screen", &screenRun}, std::pair{"Highlights/bare", &bareRun}}) {
    benchmark::RegisterBenchmark(name, Run, run)
        ->Iterations(1)
        ->Repetitions(kRuns)
        ->ReportAggregatesOnly(true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  double screen = collector.median("Highlights/screen"), loop = collector.median("Highlights/bare");
  if (screen <= 0 || loop <= 0) fail("a run failed");
  std::printf("highlights: %.2f × the bare loop (goal ≤ 2×; absolute ms beside it: the screen %.1f ms, the bare loop %.1f ms)\n",
              screen / loop, screen, loop);
  std::fflush(stdout);
  window.reset();
  gScreen.reset();
  return 0;
}
