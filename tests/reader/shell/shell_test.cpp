// The whole program without its presenter: the application's delegates on a temporary home holding
// putty.chm and kusamakura.epub, the reading screen on the scripted engine.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/chm_document.h"
#include "filelib/file_manager_defaults.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_file_list_cell.h"
#include "filelib/wpjfm_file_list_controller.h"
#include "platform/base/app_paths.h"
#include "platform/base/user_defaults.h"
#include "platform/dispatch/run_loop.h"
#include "platform/store/context.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "reader/chm_annotation_list_view_controller.h"
#include "reader/chm_app_delegate.h"
#include "reader/chm_page_view_controller.h"
#include "reader/chm_reader_state.h"
#include "reader/chm_records.h"
#include "reader/chm_scene_delegate.h"
#include "reader/chm_user_font_family_names.h"
#include "tests/reader/reader_environment.h"
#include "tests/support/file_contents.h"
#include "tests/support/font_variant.h"
#include "tests/support/scripted_engine.h"
#include "tests/support/temp_home.h"
#include "tests/support/ui_test.h"
#include "toolkit/model/wpj_dom_text_range.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a temporary home whose documents folder holds the two fixture books, and the
// application delegate has already launched. start() connects a scene. quit() disconnects it,
// terminates the application and resets the shared document and data center, so the next start()
// reads only what was saved to disk.
class ShellTest : public testing_support::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    fs::create_directories(home.documents());
    // The books are copied before the launch call, so they are already in the documents folder
    // when the delegate first runs.
    for (const char* book : {"putty.chm", "kusamakura.epub"}) fs::copy_file(testing_support::sharedFixture(book), home.documents() / book);
    CHMAppDelegate::applicationDidFinishLaunching(*ui::Application::sharedApplication());
  }
  void TearDown() override {
    // Quitting before UITest tears down closes the scene while the fixture's environment still
    // exists; a test that never started returns at once inside quit().
    quit();
    UITest::TearDown();
  }
  // Each web view gets a scripted engine that answers only the listed scripts and functions with
  // fixed values, and any other script fails the test through the fallback. The raw pointer stays
  // in engines while the caller takes ownership, so engines.back() is always the newest engine.
  std::unique_ptr<web::WebEngine> makeEngine() {
    auto engine = std::make_unique<testing_support::ScriptedEngine>(
        [](const std::string& script) { ADD_FAILURE() << "unexpected script " << script; });
    engine->answerScript("document.title", base::Value(""));
    for (const char* function : {"WPJWebViewAnnotator.getFirstElementInfoInViewPort", "WPJWebViewAnnotator.restorePosition",
                                 "WPJ.setStyleText"})
      engine->answerFunction(function, std::nullopt);
    engine->answerScript("window.getSelection().isCollapsed", base::Value(1));
    engine->answerScript("window.getSelection().removeAllRanges()", std::nullopt);
    engines.push_back(engine.get());
    return engine;
  }

  // A start of the program: its scene connects and the library settles.
  void start() {
    // connectScene builds the scene and its delegate; the cast fails, and the ASSERT returns from
    // start() alone, if the delegate is not the reader's scene delegate.
    scene = ui::Application::sharedApplication()->connectScene({});
    shell = std::dynamic_pointer_cast<CHMSceneDelegate>(scene->delegate());
    ASSERT_TRUE(shell);
    // A fixed 1200 by 900 frame gives the split view a known width before the first turn lays it
    // out.
    shell->window()->setFrame({{0, 0}, {1200, 900}});
    // One run-loop turn lets work queued by the connection run before the test looks at the
    // library.
    runTurn();
  }
  // The window closes and the program ends; what it kept is on disk.
  void quit() {
    // With no scene, quit() does nothing, so a second call or a TearDown after quit() leaves state
    // alone.
    if (!scene) return;
    // The reading screen drops its book before the scene goes, so the disconnect and termination
    // run with no document open.
    if (shell && shell->pageViewController()) shell->pageViewController()->setDocument(nullptr);
    ui::Application::sharedApplication()->disconnectScene(scene);
    ui::Application::sharedApplication()->willTerminate();
    runTurn();
    shell.reset();
    scene.reset();
    // The current document and the shared data center are cleared so the next start() builds a new
    // center from the store on disk, which the restart check in the first test needs.
    CHMDocument::setCurrentDocument(nullptr);
    WPJFMDataCenter::resetSharedCenterForTesting();
  }
  // Runs the main loop until done returns true, giving up after 60 seconds; false means the time
  // ran out.
  bool waitFor(const std::function<bool()>& done) { return dispatch::RunLoop::main().runUntil(done, 60); }

  std::shared_ptr<WPJFMFileListController> list() const { return shell->fileListController(); }
  std::shared_ptr<CHMPageViewController> reader() const { return shell->pageViewController(); }
  // The file names of the library's rows.
  std::vector<std::string> rows() {
    std::vector<std::string> names;
    auto table = list()->tableView();
    table->layoutIfNeeded();
    for (std::size_t s = 0; s < table->numberOfSections(); ++s)
      for (std::size_t r = 0; r < table->numberOfRowsInSection(s); ++r) {
        auto cell = std::dynamic_pointer_cast<WPJFMFileListCell>(table->cellForRowAtIndexPath({s, r}));
        names.push_back(cell && cell->file() ? cell->file()->filename().value_or("") : "");
      }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Taps the first row whose cell's file has this name; if there is none, it records a failure and
  // the test goes on.
  void tapRow(const std::string& filename) {
    auto table = list()->tableView();
    for (std::size_t s = 0; s < table->numberOfSections(); ++s)
      for (std::size_t r = 0; r < table->numberOfRowsInSection(s); ++r) {
        auto cell = std::dynamic_pointer_cast<WPJFMFileListCell>(table->cellForRowAtIndexPath({s, r}));
        if (cell && cell->file() && cell->file()->filename() == filename) {
          table->simulateTapRowAtIndexPath({s, r});
          return;
        }
      }
    ADD_FAILURE() << "no row for " << filename;
  }
  // The file name of the book on the reading screen ("" without one).
  std::string reading() const {
    auto document = reader() ? reader()->document() : nullptr;
    auto file = document ? CHMReaderState::file(*document) : nullptr;
    return document ? (file ? file->filename().value_or("?") : "?") : "";
  }
  // A load counts as done only when the newest engine has settled at least one load and the reader
  // has its web view.
  bool waitForLoad() {
    return waitFor([&] { return !engines.empty() && engines.back()->settledLoads() > 0 && reader()->chmWebView(); });
  }

  // The program sets up its own store and registers its own defaults as it starts.
  reader_testing::ReaderEnvironment environment{testing_support::EnvironmentOptions().withWebEngine([this] { return makeEngine(); }),
                                                reader_testing::ReaderEnvironment::Defaults::Empty};
  // A reference into environment, which is declared above it and so is built first.
  testing_support::TempHome& home = environment.home;
  std::shared_ptr<ui::Scene> scene;
  std::shared_ptr<CHMSceneDelegate> shell;
  // Non-owning pointers; each engine belongs to whatever received makeEngine's unique_ptr.
  std::vector<testing_support::ScriptedEngine*> engines;
};

TEST_F(ShellTest, TheLibraryOpensBooksKeepsHighlightsAcrossStartsTakesHandedInFilesAndLetsTheOpenBookGo) {
  start();
  auto split = shell->splitViewController();
  EXPECT_EQ(shell->window()->rootViewController(), split);
  EXPECT_TRUE(split->isColumnShown(ui::SplitViewControllerColumn::Primary));
  // The configuration registered at launch limits the library to these two extensions.
  EXPECT_EQ(WPJFMConfiguration::sharedConfiguration().supportedFileFormats(), (std::vector<std::string>{"chm", "epub"}));
  ASSERT_TRUE(waitFor([&] { return rows().size() == 2; })) << rows().size();
  EXPECT_EQ(rows(), (std::vector<std::string>{"kusamakura.epub", "putty.chm"}));
  // The title comes from the book's own contents, not from its filename.
  EXPECT_EQ(WPJFMFile::fileByFilename("putty.chm")->title(), "PuTTY User Manual");

  // Selecting a book opens it on the reading screen: at once its loading display, then the book.
  tapRow("putty.chm");
  // The loading display and the title are checked right after the tap, before any waiting, so they
  // must be set synchronously.
  EXPECT_TRUE(reader()->pullingView()->showsLoading());
  EXPECT_EQ(reader()->titleView()->detailTextLabel()->text(), "PuTTY User Manual");
  ASSERT_TRUE(waitFor([&] { return reading() == "putty.chm"; })) << reading();
  EXPECT_TRUE(split->isColumnShown(ui::SplitViewControllerColumn::Secondary));
  ASSERT_TRUE(waitForLoad());
  // This saved name is what the restart below uses to reopen the book.
  EXPECT_EQ(WPJFileManagerDefaults().lastReadFilename(), "putty.chm");

  // A highlight made in it is kept.
  auto record = std::dynamic_pointer_cast<CHMFile>(WPJFMFile::fileByFilename("putty.chm"));
  // The highlight goes straight into the main store context; without a successful save it would be
  // lost when quit() resets the center.
  auto context = WPJFMDataCenter::sharedCenter()->mainManagedObjectContext();
  auto highlight = std::dynamic_pointer_cast<CHMAnnotation>(context->insertNewObjectForEntityForName(CHMAnnotation::kEntityName));
  highlight->setId("H-1");
  highlight->setPagePath("/index.html");
  auto range = std::make_shared<WPJDOMTextRange>();
  range->setContent("PuTTY");
  highlight->setDomTextRange(range);
  record->addAnnotation(highlight);
  ASSERT_TRUE(context->save());

  // A restart reopens the last read book, its highlight with it.
  quit();
  start();
  ASSERT_TRUE(waitFor([&] { return reading() == "putty.chm"; })) << reading();
  auto reopened = std::dynamic_pointer_cast<CHMFile>(WPJFMFile::fileByFilename("putty.chm"));
  ASSERT_EQ(reopened->annotations().size(), 1u);
  EXPECT_EQ(reopened->annotations()[0]->domTextRange()->content(), "PuTTY");

  // A file handed in (the command line's, "open with") is a copy that joins the library and opens.
  testing_support::TempDir outside;
  fs::copy_file(testing_support::sharedFixture("kusamakura.epub"), outside.path() / "grass pillow.epub");
  // The handed-in file sits outside the documents folder; afterwards the original is still there,
  // a copy is in documents, and the incoming folder is left empty.
  scene->handInFiles({base::URL::fileURLWithPath((outside.path() / "grass pillow.epub").string())});
  ASSERT_TRUE(waitFor([&] { return reading() == "grass pillow.epub"; })) << reading();
  EXPECT_TRUE(fs::exists(outside.path() / "grass pillow.epub"));
  EXPECT_TRUE(fs::exists(home.documents() / "grass pillow.epub"));
  EXPECT_TRUE(fs::is_empty(base::AppPaths::incoming()));
  EXPECT_EQ(WPJFileManagerDefaults().lastReadFilename(), "grass pillow.epub");
  // The copy becomes a third library row: the two fixtures plus the handed-in book.
  ASSERT_TRUE(waitFor([&] { return rows().size() == 3; }));

  // A handed-in file that is no book is placed, never reopened at the next start.
  fs::copy_file(testing_support::sharedFixture("putty.chm.LICENCE"), outside.path() / "notes.txt");
  scene->handInFiles({base::URL::fileURLWithPath((outside.path() / "notes.txt").string())});
  // A single turn is enough here, since no book load is expected.
  runTurn();
  EXPECT_TRUE(fs::exists(home.documents() / "notes.txt"));
  // A file that is not a book is copied in, but the last-read name and the open book stay as they
  // were.
  EXPECT_EQ(WPJFileManagerDefaults().lastReadFilename(), "grass pillow.epub");
  EXPECT_EQ(reading(), "grass pillow.epub");

  // Deleting the open book empties the reading screen before its file goes.
  auto open = WPJFMFile::fileByFilename("grass pillow.epub");
  // Deletion empties the reading screen synchronously: reading() is "" right after the call, and
  // the file and its row are gone.
  list()->deleteFiles({open}, nullptr, false);
  EXPECT_EQ(reading(), "");
  EXPECT_FALSE(fs::exists(home.documents() / "grass pillow.epub"));
  EXPECT_EQ(rows(), (std::vector<std::string>{"kusamakura.epub", "putty.chm"}));
  // With nothing to read, a narrowed window shows the library.
  EXPECT_EQ(shell->splitViewControllerTopColumnForCollapsingToProposedTopColumn(*shell->splitViewController(),
                                                                               ui::SplitViewControllerColumn::Secondary),
            ui::SplitViewControllerColumn::Primary);
}

// The alert or sheet presented over the window's screens, if any.
std::shared_ptr<ui::AlertController> presentedAlert(const std::shared_ptr<ui::ViewController>& root) {
  auto top = root->presentedViewController();
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return std::dynamic_pointer_cast<ui::AlertController>(top);
}

TEST_F(ShellTest, ABookThatCannotBeReadHereSaysWhyAndAMissingOneOffersItsNotes) {
  // A text file with an upper-case .PDF extension is not counted at start; the library shows only
  // two rows until a record for it is added below.
  fs::copy_file(testing_support::sharedFixture("putty.chm.LICENCE"), home.documents() / "manual.PDF");
  start();
  ASSERT_TRUE(waitFor([&] { return rows().size() == 2; }));
  // A record of a file of another type, as a restore or another machine's sync can bring.
  auto center = WPJFMDataCenter::sharedCenter();
  // A record of the book entity is added for the non-book file, with a title and uid of its own.
  center->addFileWithURL(base::URL::fileURLWithPath((home.documents() / "manual.PDF").string()), CHMFile::kEntityName,
                         {{"title", "Manual"}, {"uid", "manual"}}, nullptr);
  // A record whose book is not on this machine.
  auto gone = std::dynamic_pointer_cast<CHMFile>(center->addFileWithURL(
      base::URL::fileURLWithPath((home.documents() / "gone.chm").string()), CHMFile::kEntityName,
      {{"title", "Gone"}, {"uid", "gone"}}, nullptr));
  ASSERT_TRUE(center->mainManagedObjectContext()->save());
  // Four rows: the two fixtures, the PDF record and the record whose file is absent.
  ASSERT_TRUE(waitFor([&] { return rows().size() == 4; }));
  auto root = shell->window()->rootViewController();

  tapRow("manual.PDF");
  auto alert = presentedAlert(root);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Unsupported Document");
  // The message quotes the extension exactly as the filename has it, upper case included.
  EXPECT_EQ(alert->message(), "Tomelet can't open “.PDF” document.");
  ASSERT_TRUE(alert->simulateTapActionWithTitle("Dismiss"));
  advance(1);
  EXPECT_EQ(reading(), "");

  // A record whose file is absent offers a sheet naming the filename to restore; "View Notes"
  // opens that record's annotation list instead of a book.
  tapRow("gone.chm");
  auto sheet = presentedAlert(root);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->message(),
            "The file doesn't exist on this device, to read this document you should restore with the filename: “gone.chm”.");
  ASSERT_TRUE(sheet->simulateTapActionWithTitle("View Notes"));
  advance(1);
  // The notes list is presented inside a navigation controller with its toolbar shown, and no book
  // is opened.
  auto stack = std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
  ASSERT_TRUE(stack);
  auto notes = std::dynamic_pointer_cast<CHMAnnotationListViewController>(stack->topViewController());
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->file(), gone);
  EXPECT_FALSE(stack->isToolbarHidden());
  EXPECT_EQ(reading(), "");

  // With a book open in a library, a narrowed window keeps showing it.
  stack->dismiss(false);
  tapRow("putty.chm");
  ASSERT_TRUE(waitFor([&] { return reading() == "putty.chm"; })) << reading();
  // With a book open, a proposed Primary column is overridden with Secondary, so the narrowed
  // window keeps the book.
  EXPECT_EQ(shell->splitViewControllerTopColumnForCollapsingToProposedTopColumn(*shell->splitViewController(),
                                                                               ui::SplitViewControllerColumn::Primary),
            ui::SplitViewControllerColumn::Secondary);
}

TEST_F(ShellTest, GoingToTheBackgroundSyncsOnlyWhileSyncIsSetUpAndAlwaysEndsItsTask) {
  // The cloud folder is set in the environment before start(), so the center can find it when sync
  // is enabled.
  fs::create_directories(home.path() / "Cloud");
  ::setenv("TOMELET_CLOUD_DIR", (home.path() / "Cloud").c_str(), 1);
  start();
  auto app = ui::Application::sharedApplication();
  auto center = WPJFMDataCenter::sharedCenter();
  // Idle means no merge is running and no background task is held.
  auto idle = [&] { return center->activeMergeCount() == 0 && app->backgroundTaskCount() == 0; };

  // Sync off: no task at all.
  shell->sceneDidEnterBackground(*scene);
  EXPECT_EQ(app->backgroundTaskCount(), 0u);

  // Enabling sync may start a merge, so the test waits for idle before measuring the background
  // task.
  center->enableSync();
  ASSERT_TRUE(waitFor(idle));
  shell->sceneDidEnterBackground(*scene);
  EXPECT_EQ(app->backgroundTaskCount(), 1u);
  ASSERT_TRUE(waitFor(idle));

  // Switched off before the pass runs: the task still ends, long before its deadline.
  shell->sceneDidEnterBackground(*scene);
  center->disableSync();
  EXPECT_EQ(app->backgroundTaskCount(), 1u);
  ASSERT_TRUE(dispatch::RunLoop::main().runUntil([&] { return app->backgroundTaskCount() == 0; }, 1));
  ::unsetenv("TOMELET_CLOUD_DIR");
}

TEST_F(ShellTest, UserFontFamiliesOfEveryScenesStartStayOnOffer) {
  // This font is written before start(), so the first scene's start sees it.
  testing_support::writeFontVariant(testing_support::dejaVuFont("DejaVuSans.ttf"), home.documents() / "first.ttf",
                                    {.family = "Shell First Hand"});
  start();
  EXPECT_EQ(CHMUserFontFamilyNames(), std::vector<std::string>{"Shell First Hand"});
  // The second font appears only after the first scene started; connecting another scene must add
  // its family and keep the first.
  testing_support::writeFontVariant(testing_support::dejaVuFont("DejaVuSans.ttf"), home.documents() / "second.ttf",
                                    {.family = "Shell Second Hand"});
  auto first = scene;
  ui::Application::sharedApplication()->connectScene({});
  auto names = CHMUserFontFamilyNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Shell First Hand", "Shell Second Hand"}));
  // The extra scene is disconnected here, so quit() only has the first scene to close.
  ui::Application::sharedApplication()->disconnectScene(ui::Application::sharedApplication()->connectedScenes().back());
}

}  // namespace
