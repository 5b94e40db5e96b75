#pragma once
// The library screen shown headless on a temporary home, with books made once per test program and
// the application's information provider.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "filelib/backup_restore_runner.h"
#include "filelib/wpjfm_file.h"
#include "filelib/wpjfm_file_list_cell.h"
#include "filelib/wpjfm_file_list_controller.h"
#include "platform/base/user_defaults.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/search_controller.h"
#include "tests/filelib/filelib_test_support.h"
#include "tests/filelib/library_books.h"
#include "tests/support/ui_test.h"

class FileListFixture : public testing_support::UITest {
 protected:
  using Rows = std::vector<std::vector<std::string>>;
  struct Selection {
    std::optional<base::IndexPath> indexPath;
    std::shared_ptr<WPJFMFile> file;
  };

  void TearDown() override {
    closeList();
    UITest::TearDown();
  }

  // A new list on the shell's entity with the shell's provider, in a navigation stack in a window.
  void showList() {
    closeList();
    list = WPJFMFileListController::initWithEntityName("CHMFile");
    list->setInfoProvider(library_books::bookInfo);
    list->setDidSelectFileHandler(
        [this](const std::shared_ptr<WPJFMFileListController>&, const std::optional<base::IndexPath>& path,
               const std::shared_ptr<WPJFMFile>& file) { selections.push_back({path, file}); });
    nav = ui::NavigationController::initWithRootViewController(list);
    window = showInWindow(nav, {800, 2000});
  }
  void closeList() {
    if (window) window->setRootViewController(nullptr);
    window.reset();
    nav.reset();
    list.reset();
    runTurn();
  }
  // A fresh start: no store, no books, no backups, nothing remembered.
  void clearLibrary() {
    WPJFMDataCenter::resetSharedCenterForTesting();
    for (const auto& entry : std::filesystem::directory_iterator(documents())) std::filesystem::remove_all(entry.path());
    base::UserDefaults::resetStandardUserDefaultsForTesting();
  }

  std::filesystem::path documents() const { return lib.home.documents(); }
  base::URL urlOf(const std::string& name) const { return base::URL::fileURLWithPath((documents() / name).string()); }
  void putBook(const std::string& book, const std::string& name) {
    std::filesystem::copy_file(library_books::sampleBooks() / book, documents() / name, std::filesystem::copy_options::overwrite_existing);
  }
  // As another program copies a file in: written elsewhere, then moved into place.
  void copyIn(const std::string& book, const std::string& name) {
    std::filesystem::copy_file(library_books::sampleBooks() / book, lib.home.path() / name, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(lib.home.path() / name, documents() / name);
  }
  void recordWithoutFile(const std::string& name, const std::string& title) {
    WPJFMDataCenter::sharedCenter()->addFileWithURL(urlOf(name), "CHMFile", {{"title", title}, {"uid", name}}, nullptr);
    ASSERT_TRUE(lib.context()->save());
  }
  std::shared_ptr<WPJFMFile> record(const std::string& name) { return WPJFMFile::fileByFilename(name); }
  std::vector<std::string> recordNames() {
    auto request = store::FetchRequest::fetchRequestWithEntityName("WPJFMFile");
    request.sortDescriptors = {{"filename", true}};
    std::vector<std::string> names;
    for (const auto& o : lib.context()->executeFetchRequest(request)) names.push_back(o->stringForKey("filename").value_or(""));
    return names;
  }

  // What the table shows, section by section: each row cell's first line.
  Rows shownTitles() {
    Rows rows;
    auto table = list->tableView();
    table->layoutIfNeeded();
    for (std::size_t s = 0; s < table->numberOfSections(); ++s) {
      rows.emplace_back();
      for (std::size_t r = 0; r < table->numberOfRowsInSection(s); ++r) {
        auto cell = std::dynamic_pointer_cast<WPJFMFileListCell>(table->cellForRowAtIndexPath({s, r}));
        rows.back().push_back(cell ? cell->textLabel()->text() : "(no cell)");
      }
    }
    return rows;
  }
  // The file names of the rows in table order.
  std::vector<std::string> shownFiles() {
    std::vector<std::string> names;
    auto table = list->tableView();
    table->layoutIfNeeded();
    for (std::size_t s = 0; s < table->numberOfSections(); ++s)
      for (std::size_t r = 0; r < table->numberOfRowsInSection(s); ++r) {
        auto cell = std::dynamic_pointer_cast<WPJFMFileListCell>(table->cellForRowAtIndexPath({s, r}));
        names.push_back(cell && cell->file() ? cell->file()->filename().value_or("") : "(no cell)");
      }
    return names;
  }

  void search(const std::string& text) {
    list->searchController()->searchBar()->simulateTyping(text);
    auto operation = list->currentSearchOperation();
    ASSERT_TRUE(operation);
    dispatch::RunLoop::main().runUntil([&] { return operation->isFinished(); }, 30);
    runTurn();
  }
  bool waitFor(const std::function<bool()>& done) { return dispatch::RunLoop::main().runUntil(done, 30); }

  // The alert on top of everything presented over the list, if any.
  std::shared_ptr<ui::AlertController> presentedAlert() const {
    if (!nav) return nullptr;
    auto top = nav->presentedViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return std::dynamic_pointer_cast<ui::AlertController>(top);
  }
  // The screen on top of what is presented over the list, inside its navigation stack.
  template <class T>
  std::shared_ptr<T> presentedScreen() const {
    if (!nav) return nullptr;
    auto top = nav->presentedViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    if (auto stack = std::dynamic_pointer_cast<ui::NavigationController>(top)) return std::dynamic_pointer_cast<T>(stack->topViewController());
    return std::dynamic_pointer_cast<T>(top);
  }

  bool runBackup(const WPJFMBackupRestoreCallbacks& callbacks) {
    bool finished = false, ok = false;
    WPJFMRunBackup(true, callbacks, [&](const std::optional<base::Error>& failure) {
      finished = true;
      ok = !failure;
    });
    waitFor([&] { return finished; });
    advance(5);  // long enough for the watcher to have reported anything it saw
    return ok;
  }

  LibraryHome lib;
  library_books::ConfiguredLibrary configured;
  std::vector<Selection> selections;
  std::shared_ptr<WPJFMFileListController> list;
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<ui::Window> window;
};
