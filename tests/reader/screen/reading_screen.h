#pragma once
// The reading screen on the scripted engine, in a shown window, over a fresh home with the library
// store. The generated book: the home page "/index.htm" (outside the contents), the chapters
// "/ch1.htm", "/ch2.htm", "/docs/page.mht" (an MHT page) and "/ch3.htm" titled "Chapter One", "Chapter
// Two", "MHT Page" and "Chapter Three" (listed as "ch3.htm#top", so in the spine only with its fragment),
// "/loose.htm" (no contents entry; its own title "Loose"),
// "/missing.htm" (listed in no book: a dead link) and the picture "/pic.JPG".
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/chm_document.h"
#include "platform/base/value.h"
#include "platform/ui/navigation_controller.h"
#include "reader/chm_page_view_controller.h"
#include "reader/chm_records.h"
#include "tests/reader/reader_environment.h"
#include "tests/support/scripted_engine.h"
#include "tests/support/temp_home.h"
#include "tests/support/ui_test.h"

namespace reading_testing {

class ReadingScreenTest : public testing_support::UITest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A record for a copy of the book file in Documents, saved.
  std::shared_ptr<CHMFile> addRecord(const std::filesystem::path& book, const std::string& filename);
  // Opens the record's file on the screen, linked to the record.
  std::shared_ptr<CHMDocument> open(const std::shared_ptr<CHMFile>& record);
  // Runs the main loop until the screen has loaded a page (or failed to); false after 10 s.
  bool waitForLoad();
  // The shown page's path ("" without one).
  std::string shownPath();
  // The engine of the screen's current web view.
  testing_support::ScriptedEngine& engine() { return *engine_; }
  // Every script call to the function since the screen's web view was made, as its arguments.
  std::vector<base::Array> calls(const std::string& function);

  static inline std::filesystem::path book, emptyBook;

  // The library's store, the scripted engine of makeEngine() and a fixed text size.
  reader_testing::ReaderEnvironment environment{
      testing_support::EnvironmentOptions().withLibrary().withWebEngine([this] { return makeEngine(); }).withBodyFontSize(17)};
  testing_support::TempHome& home = environment.home;
  std::shared_ptr<CHMPageViewController> screen;
  std::shared_ptr<ui::NavigationController> stack;  // the screen's navigation stack, as the scene makes it
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<CHMFile> record;
  std::vector<std::string> opened;  // URLs handed to the desktop's browser
  // The page script's answers.
  std::optional<base::Value> firstElementInfo;
  bool selectionActive = false;

 private:
  std::unique_ptr<web::WebEngine> makeEngine();

  static inline testing_support::TempDir* work = nullptr;
  testing_support::ScriptedEngine* engine_ = nullptr;
  std::size_t settledLoads_ = 0;
};

}  // namespace reading_testing
