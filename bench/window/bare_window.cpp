// The window benchmark's baseline: a bare GTK window hosting one WebKitWebView that loads a page of a
// book, its objects answered from the book by the app's own scheme handler (whose web view renders
// nothing: its engine is the tests' scripted one). Says "loaded" on its standard output once the page
// has finished loading, then runs until it is ended.
//   bench_window_bare BOOK URL WIDTH HEIGHT
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/scheme_answer.h"
#include "engine/chm_document.h"
#include "platform/dispatch/run_loop.h"
#include "platform/gtk/bare_web_view.h"
#include "reader/chm_page_resources.h"
#include "reader/chm_web_view.h"
#include "tests/support/scripted_engine.h"

namespace {

struct Book : CHMWebViewController {
  std::shared_ptr<CHMDocument> document_;
  std::shared_ptr<CHMDocument> document() const override { return document_; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_window_bare BOOK URL WIDTH HEIGHT\n");
    return 2;
  }
  gtk_init();
  auto book = std::make_shared<Book>();
  book->document_ = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(argv[1]));
  if (!book->document_) {
    std::fprintf(stderr, "bench_window_bare: %s did not open\n", argv[1]);
    return 1;
  }
  CHMSetPageResources(*book->document_, std::nullopt, true);
  web::WebView::setDefaultEngineFactory([] { return std::make_unique<testing_support::ScriptedEngine>(); });
  auto answers = CHMWebView::initWithController(book);
  // The page alone in the window: nothing beside it.
  gtk::BareWebView bare([&](const std::string& url) { return bench::schemeAnswer(*answers, *answers, url); },
                        gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0), std::atoi(argv[3]), std::atoi(argv[4]));
  if (!bare.load(argv[2], 60)) {
    std::fprintf(stderr, "bench_window_bare: %s did not load\n", argv[2]);
    return 1;
  }
  std::printf("loaded\n");
  std::fflush(stdout);
  dispatch::RunLoop::main().runUntil([] { return false; });
  return 0;
}
