#pragma once
// A reading session for the tests of the lists and panels: a fresh home with the library store, one
// generated book in Documents with its record, open as the current document; printing and mail off.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/chm_document.h"
#include "reader/chm_records.h"
#include "tests/reader/reader_environment.h"
#include "tests/support/temp_home.h"
#include "tests/support/ui_test.h"
#include "toolkit/table/wpj_table_view_controller_base.h"

namespace lists_testing {

class ReadingSession : public testing_support::UITest {
 protected:
  // The generated book: pages "/ch1.htm", "/ch2.htm" and "/ch10.htm" titled "Chapter One", "Chapter
  // Two" and "Chapter Ten" in its contents, and "/loose.htm", which the contents do not list.
  static std::filesystem::path book();

  void SetUp() override;
  void TearDown() override;

  std::shared_ptr<store::Context> context() const;
  // Opens the book file as the current document linked to the record (none: no book is being read).
  void read(const std::shared_ptr<CHMFile>& record, const std::filesystem::path& file);
  // A record for a file of that name in Documents (the file itself is not needed), saved.
  std::shared_ptr<CHMFile> addRecord(const std::string& filename);

  // Unsaved page positions of the record; `minutes` orders their dates (later is newer).
  std::shared_ptr<CHMAnnotation> addHighlight(const std::shared_ptr<CHMFile>& record, const std::string& pagePath,
                                              const std::string& content, std::optional<std::string> note, int type,
                                              int minutes);
  std::shared_ptr<CHMBookmark> addBookmark(const std::shared_ptr<CHMFile>& record, const std::string& pagePath,
                                           const std::string& content, int minutes);
  // Saves the main context (a table batch that does not add up raises here) and runs what follows.
  void save();

  reader_testing::ReaderEnvironment environment{testing_support::EnvironmentOptions().withLibrary(),
                                                reader_testing::ReaderEnvironment::Defaults::Empty};
  testing_support::TempHome& home = environment.home;
  std::shared_ptr<CHMFile> record;  // "book.chm", the book being read
  std::shared_ptr<CHMDocument> document;
};

// Types the text into the list's search field and waits for the matches to be shown.
void searchList(WPJTableViewControllerBase& list, const std::string& text);

// The date `minutes` after a fixed moment.
base::Date minutesAfterStart(int minutes);

}  // namespace lists_testing
