// Turning to the next page of putty.chm in the real web engine, from the request to the end of the
// load: the page controller with the app's web view (each page prepared as it is asked for), against
// a bare WebKitWebView loading the same prepared answers from a plain scheme handler, the two sides'
// turns interleaved in one run. The figure is the median turn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/gtk/bare_web_view.h"
#include "bench/support/collector.h"
#include "bench/support/interleaved.h"
#include "bench/support/scheme_answer.h"
#include "engine/chm_document.h"
#include "platform/gtk/webkit_engine.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/window.h"
#include "reader/chm_page_resources.h"
#include "reader/chm_web_view.h"
#include "tests/support/hosted_web_view.h"
#include "tests/support/temp_home.h"
#include "toolkit/web/wpj_web_page_view_controller.h"

namespace {

constexpr int kWarmUpTurns = 5;
constexpr int kTurns = 50;  // a side, one a repetition, the two sides' repetitions interleaved
constexpr double kDeadline = 30;
// Each side's page, side by side on the virtual display.
constexpr int kWidth = 640, kHeight = 600;

// The reading screen's part: the book's spine as the pages, its objects served by the app's web view.
struct Reader : CHMWebViewController, WPJWebPageViewControllerDataSource, WPJWebPageViewControllerDelegate {
  std::shared_ptr<CHMDocument> book;
  int settled = 0, failed = 0;

  std::shared_ptr<CHMDocument> document() const override { return book; }
  std::int64_t pages() const { return static_cast<std::int64_t>(book->spine()->size()); }
  base::URL pageURL(std::int64_t index) const { return book->protocolURLForPath((*book->spine())[static_cast<std::size_t>(index)]); }

  std::int64_t numberOfPagesInWebPageViewController(WPJWebPageViewController&) override { return pages(); }
  std::optional<base::URL> webPageViewControllerURLRequestForIndex(WPJWebPageViewController&, std::int64_t index) override {
    if (index < 0 || index >= pages()) return std::nullopt;
    return pageURL(index);
  }
  std::optional<std::string> webViewPageControllerTitleForIndex(WPJWebPageViewController&, std::int64_t) override { return ""; }
  void webPageViewControllerDidFinishLoad(WPJWebPageViewController&) override { ++settled; }
  void webPageViewControllerDidFailLoadWithError(WPJWebPageViewController&, const base::Error&) override {
    ++settled;
    ++failed;
  }
};

std::shared_ptr<Reader> gReader;
std::shared_ptr<CHMWebView> gWebView;
std::shared_ptr<WPJWebPageViewController> gController;
std::unique_ptr<gtk::BareWebView> gBare;
std::int64_t gBareIndex = 0;
std::map<std::string, gtk::BareAnswer> gAnswers;

// What the app's web view answers for the URL, kept after the first time.
std::optional<gtk::BareAnswer> preparedAnswer(const std::string& url) {
  if (auto it = gAnswers.find(url); it != gAnswers.end()) return it->second;
  auto answer = bench::schemeAnswer(*gWebView, *gWebView, url);  // answered before it returns
  if (!answer) return std::nullopt;
  return gAnswers[url] = *answer;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both sides walk the spine from its start, wrapping at its end. Negative: the page did not load.
double controllerTurn() {
  if (gController->currentPageIndex() + 1 >= gReader->pages()) gController->setCurrentPageIndex(-1);
  int before = gReader->settled;
  auto start = std::chrono::steady_clock::now();
  gController->loadNextPage();
  bool done = dispatch::RunLoop::main().runUntil([&] { return gReader->settled > before; }, kDeadline);
  double seconds = secondsSince(start);
  return done && gReader->failed == 0 ? seconds : -1;
}

double bareTurn() {
  gBareIndex = (gBareIndex + 1) % gReader->pages();
  std::string url = gReader->pageURL(gBareIndex).absoluteString();
  auto start = std::chrono::steady_clock::now();
  bool loaded = gBare->load(url, kDeadline);
  double seconds = secondsSince(start);
  return loaded ? seconds : -1;
}

void Turn(benchmark::State& state, double (*turn)()) {
  for (auto _ : state) {
    double seconds = turn();
    if (seconds < 0) {
      state.SkipWithError("a page did not load");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bench::initializeInterleaved(argc, argv);
  testing_support::TempHome home;
  gReader = std::make_shared<Reader>();
  gReader->book = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(testing_support::sharedFixture("putty.chm").string()));
  if (!gReader->book || !gReader->book->spine() || gReader->pages() < 2) {
    std::fprintf(stderr, "page-turn bench: putty.chm did not open\n");
    return 1;
  }
  CHMSetPageResources(*gReader->book, "body { font-family: 'PT Mono'; font-size: 16px; line-height: 1.5; }", true);

  gtk::WebKitEngine::installAsDefaultEngine();
  gWebView = CHMWebView::initWithController(gReader);
  gController = WPJWebPageViewController::init();
  gController->setWebView(gWebView);
  gController->setDataSource(gReader);
  gController->setDelegate(gReader);
  gController->setCurrentPageIndex(-1);
  auto window = ui::Window::initWithFrame({{0, 0}, {kWidth, kHeight}});
  window->setRootViewController(gController);
  window->makeKeyAndVisible();
  gBare = std::make_unique<gtk::BareWebView>(preparedAnswer, static_cast<gtk::WebKitEngine&>(gWebView->engine()).widget(),
                                        kWidth, kHeight);

  // Every page the bare view will load is prepared before it is timed; the assets on the warm-up.
  for (std::int64_t page = 0; page < gReader->pages(); ++page) preparedAnswer(gReader->pageURL(page).absoluteString());
  for (int turn = 0; turn < kWarmUpTurns; ++turn) {
    if (controllerTurn() < 0 || bareTurn() < 0) {
      std::fprintf(stderr, "page-turn bench: a page did not load while warming up\n");
      std::_Exit(1);
    }
  }

  for (auto [name, turn] : {std::pair{"PageTurn/controller", &controllerTurn}, std::pair{"PageTurn/bare", &bareTurn}}) {
    benchmark::RegisterBenchmark(name, Turn, turn)->Iterations(1)
        ->Repetitions(kTurns)
        ->ReportAggregatesOnly(true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  double controller = collector.median("PageTurn/controller"), bare = collector.median("PageTurn/bare");
  if (controller <= 0 || bare <= 0) {
    std::fprintf(stderr, "page-turn bench: a page did not load\n");
    std::_Exit(1);  // with the windows up, the exit handlers would take GTK down first
  }
  std::printf("%d turns a side: the page controller %.2f ms median, a bare web view %.2f ms (%.2f×)\n", kTurns, controller,
              bare, controller / bare);
  std::printf("page-turn: %.2f ms median (goal ≤ 1.2× the bare web view)\n", controller);
  std::fflush(stdout);
  // The views go while GTK is still up, not among the exit handlers.
  window.reset();
  gController.reset();
  gWebView.reset();
  gBare.reset();
  return 0;
}
