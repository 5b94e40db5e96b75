// The served upload page in the real web engine: a browser's own form, file chooser and redirect.
#include <gtest/gtest.h>

#include "filelib/wpjfm_add_file_controller.h"
#include "filelib/wpjfm_http_notifications.h"
#include "platform/dispatch/run_loop.h"
#include "platform/gtk/webkit_engine.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/progress_view.h"
#include "platform/web/web_view.h"
#include "tests/filelib/upload_server_support.h"
#include "tests/support/deadline.h"
#include "tests/support/file_contents.h"
#include "tests/support/hosted_web_view.h"
#include "toolkit/web/web_view_extensions.h"

namespace fs = std::filesystem;

namespace {

using testing_support::kDeadline;

// Turns the main run loop until done holds, giving up after kDeadline; every wait on the web view
// below goes through it, so the engine's loads and script results get the loop turns they need.
bool turnUntil(const std::function<bool()>& done) { return dispatch::RunLoop::main().runUntil(done, kDeadline); }

TEST(UploadPage, TheServedFormUploadsTheChosenBookIntoTheChosenCollection) {
  UploadServer server;
  addCollection(server.lib, "Novels", 3);
  auto screen = WPJFMAddFileController::init(server.manager);
  screen->loadViewIfNeeded();
  bool progressShown = false;
  // The title view is restored by the end of the test, so this observer is the only record that a
  // ProgressView was ever shown while the upload ran.
  auto titleViewWatch = screen->navigationItem()->observe("titleView", [&] {
    if (std::dynamic_pointer_cast<ui::ProgressView>(screen->navigationItem()->titleView())) progressShown = true;
  });

  // A name with what a browser escapes in a form (a double quote) and what a form encodes (blanks, "+", "&").
  const fs::path book = server.scratch.path() / "say \"hi\" & <b>+1.epub";
  // The awkward name is copied from a shared fixture, so the stored upload can be compared byte
  // for byte with it and the listing's link text with its name.
  fs::copy_file(testing_support::sharedFixture("childrens-literature.epub"), book);
  auto webView = testing_support::hostedWebView({{0, 0}, {1000, 700}});
  // Counts finished and failed navigations; each wait below asks for one more load than the last:
  // the listing, the redirect after the upload, then the redirect after the deletion.
  auto loads = std::make_shared<testing_support::LoadWatcher>();
  webView->setNavigationDelegate(loads);
  std::vector<gtk::FileChooserRequest> asked;
  // Answers the engine's file chooser with the book instead of showing a dialog, and keeps each
  // request so its options can be checked.
  static_cast<gtk::WebKitEngine&>(webView->engine())
      .setFileChooserHandler([&](const gtk::FileChooserRequest& request, gtk::FileChooserAnswer answer) {
        asked.push_back(request);
        answer({book});
      });

  // The root listing, which holds the collection chooser and the upload form.
  webView->loadRequest(*base::URL::URLWithString(server.url("/")));
  ASSERT_TRUE(turnUntil([&] { return loads->finished + loads->failed > 0; })) << "the listing did not load";
  ASSERT_EQ(loads->failed, 0) << loads->lastError;

  // The collection chooser names the file field after the chosen collection's order.
  EXPECT_EQ(evalJavaScript(*webView,
                           "var s = document.getElementById('collection'); s.value = '3';"
                           "s.dispatchEvent(new Event('change')); document.getElementById('file').name"),
            base::Value("file3"));
  // Clicking the file input makes the engine call the chooser handler set above.
  webView->evaluateJavaScript("document.getElementById('file').click()");
  ASSERT_TRUE(turnUntil([&] { return !asked.empty(); })) << "the file input did not ask for a file";
  // The page's file input allows several files at once.
  EXPECT_TRUE(asked[0].selectMultiple);
  // The chooser's answer reaches the form after the click returns, so the file count is polled
  // through script.
  ASSERT_TRUE(turnUntil([&] {
    return evalJavaScript(*webView, "document.getElementById('file').files.length") == base::Value(1);
  })) << "the chosen file did not reach the form";

  // Submitting starts the upload; the test first waits for the server's finished notification,
  // then for the browser to load the redirect it was answered with.
  webView->evaluateJavaScript("document.querySelector('#upload input[type=submit]').click()");
  server.waitFor(kWPJFMHTTPConnectionFileDidFinishUploadNotification);
  ASSERT_TRUE(turnUntil([&] { return loads->finished + loads->failed > 1; })) << "the redirect after the upload did not load";
  EXPECT_EQ(loads->failed, 0) << loads->lastError;

  // The book lands in the root of Documents under its own name, with the quotes, ampersand, angle
  // brackets and plus kept as they were.
  const fs::path placed = server.documents() / book.filename();
  EXPECT_EQ(testing_support::readFile(placed), testing_support::readFile(book));
  auto willFinish = server.recorded(kWPJFMHTTPConnectionFileWillFinishUploadNotification);
  auto didFinish = server.recorded(kWPJFMHTTPConnectionFileDidFinishUploadNotification);
  ASSERT_EQ(willFinish.size(), 1u);
  ASSERT_EQ(didFinish.size(), 1u);
  // Both notifications name the stored file by its file URL, and the order 3 comes from the field
  // name file3 set by the chooser.
  EXPECT_EQ(didFinish[0].url(), base::URL::fileURLWithPath(placed.string()).absoluteString());
  EXPECT_EQ(willFinish[0].url(), didFinish[0].url());
  EXPECT_EQ(didFinish[0].order(), 3);
  auto progress = server.recorded(kWPJFMHTTPConnectionFileUploadProgressNotification);
  ASSERT_FALSE(progress.empty());
  // The last progress fraction is close to or at the whole file, never above it.
  EXPECT_GT(*progress.back().fraction, 0.9);
  EXPECT_LE(*progress.back().fraction, 1.0);

  // The browser is back on the listing, which now shows the book; the screen is back to its title and Done.
  EXPECT_EQ(wpj_URLPath(*webView), "/");
  EXPECT_EQ(evalJavaScript(*webView, "document.querySelector('table a').textContent"),
            base::Value(book.filename().string()));
  // The screen showed progress during the upload and afterwards has no title view and its own
  // right bar button back.
  EXPECT_TRUE(progressShown);
  EXPECT_EQ(screen->navigationItem()->titleView(), nullptr);
  EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->rightBarButtonItem());
  // The idle timer is not left disabled once the upload is over.
  EXPECT_FALSE(ui::Application::sharedApplication()->isIdleTimerDisabled());

  // The row's Delete button removes the book.
  webView->evaluateJavaScript("document.querySelector('table input[type=submit]').click()");
  // The deletion notification is awaited before checking the file is gone, then the third load,
  // the redirect after the deletion.
  server.waitFor(kWPJFMHTTPConnectionFileDidDeleteNotification);
  EXPECT_FALSE(fs::exists(placed));
  ASSERT_TRUE(turnUntil([&] { return loads->finished + loads->failed > 2; })) << "the redirect after the deletion did not load";
  EXPECT_EQ(loads->failed, 0) << loads->lastError;
}

}  // namespace
