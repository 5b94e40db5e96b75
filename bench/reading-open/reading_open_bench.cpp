// Opening a book. In the real program, with real clicks, read from its probe: the loading placeholder
// drawn, and the first page drawn for books with kept verdicts (cold: the first of the process; warm:
// further opens), for putty.chm without a kept verdict (new book: vetted as it opens), and for a
// generated book of 50 MB without one. In this process, the reading screen's own opens (setDocument to
// the first page's load finished, putty.chm and kusamakura.epub in turn) against a bare fresh
// WebKitWebView loading the same prepared first page from a plain scheme handler, the two sides'
// opens interleaved: the screen keeps its web view across books, the bare side makes a fresh one for
// every book, in the same web context.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <memory>
#include <utility>

#include "platform/gtk/bare_web_view.h"
#include "bench/support/collector.h"
#include "bench/support/interleaved.h"
#include "bench/reading-open/program_opens.h"
#include "bench/support/scheme_answer.h"
#include "engine/chm_document.h"
#include "platform/base/user_defaults.h"
#include "platform/dispatch/run_loop.h"
#include "platform/gtk/webkit_engine.h"
#include "platform/ui/font.h"
#include "platform/ui/window.h"
#include "reader/chm_page_resources.h"
#include "reader/chm_page_view_controller.h"
#include "reader/preferences.h"
#include "tests/support/hosted_web_view.h"
#include "tests/support/temp_home.h"

namespace {

constexpr int kOpens = 20;  // warm opens a side, the books in turn
constexpr double kDeadline = 30;
constexpr int kWidth = 640, kHeight = 600;
constexpr std::array<const char*, 2> kBooks = {"putty.chm", "kusamakura.epub"};

// A book as the bare side sees it: a document with the screen's page resources, and a web view that
// answers its objects as the screen's does (never shown, it loads nothing itself).
struct Prepared : CHMWebViewController {
  std::shared_ptr<CHMDocument> book;
  std::shared_ptr<CHMWebView> answers;
  std::string firstPage;
  std::shared_ptr<CHMDocument> document() const override { return book; }
};

std::shared_ptr<CHMPageViewController> gScreen;
std::unique_ptr<gtk::BareWebView> gBare;
std::map<std::string, std::shared_ptr<Prepared>> gPrepared;  // by the book's encoded identifier
std::map<std::string, gtk::BareAnswer> gAnswers;
int gScreenOpens = 0, gBareOpens = 0;

base::URL bookURL(const char* name) { return base::URL::fileURLWithPath(testing_support::sharedFixture(name).string()); }

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The screen's answer for a URL of the app's scheme, kept after the first time.
std::optional<gtk::BareAnswer> preparedAnswer(const std::string& url) {
  if (auto it = gAnswers.find(url); it != gAnswers.end()) return it->second;
  auto parsed = base::URL::URLWithString(url);
  if (!parsed) return std::nullopt;
  // Assets are answered by any book's web view; the books' objects by their own.
  auto prepared = gPrepared.find(parsed->percentEncodedHost());
  if (prepared == gPrepared.end()) prepared = gPrepared.begin();
  if (prepared == gPrepared.end()) return std::nullopt;
  CHMWebView& answers = *prepared->second->answers;
  auto answer = bench::schemeAnswer(answers, answers, url);
  if (!answer) return std::nullopt;
  return gAnswers[url] = *answer;
}

// The screen: a new document (made before the clock starts, as the library's selection makes it),
// then setDocument until the first page has loaded and the screen has taken it in. Negative: it
// did not load.
double screenOpen(const char* name) {
  auto book = CHMDocument::initWithFileURL(bookURL(name));
  if (!book) return -1;
  auto start = std::chrono::steady_clock::now();
  gScreen->setDocument(book);
  auto web = gScreen->chmWebView();
  gBare->showBeside(static_cast<gtk::WebKitEngine&>(web->engine()).widget());
  std::string first = gPrepared.at(*book->encodedUniqueID())->firstPage;
  bool done = dispatch::RunLoop::main().runUntil(
      [&] {
        auto url = web->URL();
        std::string title = gScreen->titleView()->textLabel()->text();
        return url && url->absoluteString() == first && !web->isLoading() && !title.empty() && title != "Loading...";
      },
      kDeadline);
  return done ? secondsSince(start) : -1;
}

double bareOpen(const char* name) {
  auto book = CHMDocument::initWithFileURL(bookURL(name));
  if (!book) return -1;
  const std::string& first = gPrepared.at(*book->encodedUniqueID())->firstPage;
  auto start = std::chrono::steady_clock::now();
  gBare->renew();
  bool loaded = gBare->load(first, kDeadline);
  return loaded ? secondsSince(start) : -1;
}

void Open(benchmark::State& state, double (*open)(const char*), int* count) {
  for (auto _ : state) {
    double seconds = open(kBooks[static_cast<std::size_t>((*count)++ % 2)]);
    if (seconds < 0) {
      state.SkipWithError("a book did not open");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "reading-open bench: %s\n", what);
  std::_Exit(1);  // with the windows up, the exit handlers would take GTK down first
}

}  // namespace

int main(int argc, char** argv) {
  bench::initializeInterleaved(argc, argv);
  testing_support::TempHome home;
  base::UserDefaults::resetStandardUserDefaultsForTesting();
  CHMPreferences::setupAppDefaults();
  gtk::WebKitEngine::installAsDefaultEngine();

  gScreen = CHMPageViewController::initWithCHMDocument(nullptr);
  auto window = ui::Window::initWithFrame({{0, 0}, {kWidth, kHeight}});
  window->setRootViewController(gScreen);
  window->makeKeyAndVisible();
  gBare = std::make_unique<gtk::BareWebView>(preparedAnswer, static_cast<gtk::WebKitEngine&>(gScreen->chmWebView()->engine()).widget(),
                                        kWidth, kHeight);

  // Each book's first page as the screen prepares it: the same resources and user style.
  for (const char* name : kBooks) {
    auto prepared = std::make_shared<Prepared>();
    prepared->book = CHMDocument::initWithFileURL(bookURL(name));
    if (!prepared->book || !prepared->book->spine() || prepared->book->spine()->empty()) fail("a book did not open");
    CHMSetPageResources(*prepared->book, CHMUserStyleForDocument(*prepared->book, false, ui::Font::preferredBodyFontSize()),
                        CHMPreferences().isExtraFormattingEnabled());
    prepared->answers = CHMWebView::initWithController(prepared);
    prepared->firstPage = prepared->book->protocolURLForPath(prepared->book->spine()->front()).absoluteString();
    gPrepared[*prepared->book->encodedUniqueID()] = prepared;
    if (!preparedAnswer(prepared->firstPage)) fail("a first page was not prepared");
  }

  double screenCold = screenOpen(kBooks[0]);
  if (screenCold < 0) fail("the first book did not open");
  ++gScreenOpens;
  // The bare side's first load fetches the pages' assets into its answers; it is its cold one.
  double bareCold = bareOpen(kBooks[0]);
  if (bareCold < 0 || bareOpen(kBooks[1]) < 0) fail("the bare web view did not load a first page");
  ++gBareOpens;

  for (auto [name, open, count] : {std::tuple{"ReadingOpen/screen", &screenOpen, &gScreenOpens},
                                    std::tuple{"ReadingOpen/bare", &bareOpen, &gBareOpens}}) {
    benchmark::RegisterBenchmark(name, Open, open, count)
        ->Iterations(1)
        ->Repetitions(kOpens)
        ->ReportAggregatesOnly(true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  double screen = collector.median("ReadingOpen/screen"), bare = collector.median("ReadingOpen/bare");
  if (screen <= 0 || bare <= 0) fail("a book did not open");
  std::printf("in this process, setDocument to the page loaded: cold: the screen %.1f ms, a bare fresh web view %.1f ms; "
              "warm medians of %d opens a side: the screen %.1f ms (%.2f ×), a bare fresh web view %.1f ms\n",
              screenCold * 1000, bareCold * 1000, kOpens, screen, screen / bare, bare);
  std::fflush(stdout);
  // The views go while GTK is still up, not among the exit handlers.
  window.reset();
  gScreen.reset();
  gPrepared.clear();
  gBare.reset();

  reading_open::ProgramOpens opens = reading_open::measureProgramOpens(home.path() / "generated");
  if (opens.cold < 0 || opens.warm < 0 || opens.placeholder < 0 || opens.newBook < 0 || opens.largeNewBook < 0) {
    std::fprintf(stderr, "cold %.0f, placeholder %.0f, warm %.0f, new book %.0f, 50 MB %.0f (negative: did not open)\n",
                 opens.cold, opens.placeholder, opens.warm, opens.newBook, opens.largeNewBook);
    fail("a book did not open in the program");
  }
  std::printf("in the program, click to frame drawn: a generated book of 50 MB of pages (a %.0f MB file) without a kept verdict: "
              "first page %.0f ms (goal ≤ 1000 ms)\n",
              opens.largeMegabytes, opens.largeNewBook);
  std::printf("reading-open: placeholder %.0f ms, warm %.0f ms, cold %.0f ms, new book %.0f ms; a bare fresh web view %.0f ms "
              "(goal: placeholder ≤ 100 ms, warm ≤ 100 ms, new book ≤ 500 ms)\n",
              opens.placeholder, opens.warm, opens.cold, opens.newBook, bare);
  std::fflush(stdout);
  return 0;
}
