/*
 * Checks how the file-list cell draws a library record: a two-line title and file name, greyed
 * when the record's file is missing, turned white while highlighted or selected outside editing,
 * with every match of the search string given a yellow background, and put back in place on reuse.
 * Each test drives one cell through setFile, setHighlightedString, setHighlighted, setSelected and
 * setEditing, then reads colours and background runs back from the labels' attributed text.
 * Records come from the shared data center through the fixture's record helper, with files put in
 * the test library's documents folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filelib/file_manager_defaults.h"
#include "filelib/wpjfm_file_list_cell.h"
#include "tests/filelib/filelib_test_support.h"
#include "tests/support/ui_test.h"

namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// Where the text has the search marks' yellow behind it (marks that touch read as one).
Ranges marks(const ui::AttributedString& text) {
  // Lists each run whose background is the system yellow as (location, length) in UTF-16 units;
  // touching runs of equal attributes come back as one, so back-to-back matches such as "ab" twice
  // in "abab" read as the single range {0, 4}.
  Ranges ranges;
  for (const auto& run : text.runs())
    if (run.attributes.backgroundColor == ui::Color::systemYellowColor()) ranges.push_back({run.range.location, run.range.length});
  return ranges;
}

// Reads the colour of the first character only, so the text must be non-empty and carry an
// explicit foreground colour there, or the dereference fails.
ui::Color colorOf(const ui::AttributedString& text) { return *text.attributesAtIndex(0).foregroundColor; }

class FileListCellTest : public testing_support::UITest {
 protected:
  // The uid is the file name, so each call needs its own name to make a distinct record; with
  // present false no file is written and the record's file is absent.
  std::shared_ptr<WPJFMFile> record(const std::string& filename, const std::string& title, bool present = true) {
    auto url = base::URL::fileURLWithPath((lib.home.documents() / filename).string());
    if (present) lib.put(lib.home.documents() / filename);
    auto file = WPJFMDataCenter::sharedCenter()->addFileWithURL(url, "WPJFMFile", {{"title", title}, {"uid", filename}}, nullptr);
    return file;
  }
  // Made with the Default style; the first test expects the cell to report Subtitle regardless.
  std::shared_ptr<WPJFMFileListCell> cell = std::make_shared<WPJFMFileListCell>(ui::TableViewCellStyle::Default, "FTCELL");
  LibraryHome lib;
};

TEST_F(FileListCellTest, TwoLinesGreyedWhileTheFileIsAbsentOrTheFileNameAlone) {
  EXPECT_EQ(cell->style(), ui::TableViewCellStyle::Subtitle);
  cell->setFile(record("a.chm", "Notes on Ærø"));
  EXPECT_EQ(cell->textLabel()->text(), "Notes on Ærø");
  EXPECT_EQ(cell->detailTextLabel()->text(), "a.chm");
  EXPECT_EQ(colorOf(cell->textLabel()->attributedText()), ui::Color::labelColor());
  EXPECT_EQ(colorOf(cell->detailTextLabel()->attributedText()), ui::Color::systemGrayColor());
  // Long titles wrap by word rather than being cut off.
  EXPECT_EQ(cell->textLabel()->attributedText().attributesAtIndex(0).paragraphStyle->lineBreakMode, ui::LineBreakMode::ByWordWrapping);

  auto absent = record("gone.epub", "Gone", false);
  ASSERT_TRUE(absent->isAbsent());
  cell->setFile(absent);
  EXPECT_EQ(colorOf(cell->textLabel()->attributedText()), ui::Color::systemGray4Color());
  EXPECT_EQ(colorOf(cell->detailTextLabel()->attributedText()), ui::Color::systemGray6Color());

  // With the file-name-only display the name moves to the top line and both attributed detail
  // texts are dropped, not merely left empty.
  WPJFileManagerDefaults().setShowsFilenameOnly(true);
  cell->setFile(absent);
  EXPECT_EQ(cell->textLabel()->text(), "gone.epub");
  EXPECT_EQ(cell->detailTextLabel()->text(), "");
  EXPECT_FALSE(cell->attributedDetailText());
  EXPECT_FALSE(cell->highlightedAttributedDetailText());
}

TEST_F(FileListCellTest, HighlightedOrSelectedOutsideEditingTheLinesTurnWhite) {
  cell->setFile(record("a.chm", "Alpha"));
  cell->setHighlighted(true, false);
  EXPECT_EQ(colorOf(cell->textLabel()->attributedText()), ui::Color::whiteColor());
  EXPECT_EQ(colorOf(cell->detailTextLabel()->attributedText()), ui::Color::whiteColor());
  cell->setSelected(true, false);
  cell->setHighlighted(false, false);  // still selected: still white
  EXPECT_EQ(colorOf(cell->textLabel()->attributedText()), ui::Color::whiteColor());

  // Editing overrides selection: a selected row in editing mode keeps the normal label and grey
  // colours.
  cell->setEditing(true, false);
  cell->setSelected(true, false);
  EXPECT_EQ(colorOf(cell->textLabel()->attributedText()), ui::Color::labelColor());
  EXPECT_EQ(colorOf(cell->detailTextLabel()->attributedText()), ui::Color::systemGrayColor());
  // A record shown in a selected row outside editing comes up white.
  cell->setEditing(false, false);
  // A new file takes on the cell's current selected state at once, without another setSelected
  // call.
  cell->setFile(record("b.chm", "Beta"));
  EXPECT_EQ(colorOf(cell->textLabel()->attributedText()), ui::Color::whiteColor());
}

TEST_F(FileListCellTest, EveryMatchOfTheSearchTextIsMarkedWithoutOverlap) {
  struct Case {
    const char* title;
    const char* term;
    Ranges expected;
  };
  // In "Map of maps" the seven units of "Map of " come before "maps", giving {7, 4}; in "aaa" the
  // search resumes at 2 after the first match, where one "a" is left, so only {0, 2}; in the
  // German title "Über " is 5 units and "Äpfel und " 10 more, giving 5 and 15; "Straße" is marked
  // whole, six units, for a seven-letter term; the emoji case is 2 units plus a space, so 3.
  std::vector<Case> cases = {
      {"Map of maps", "MAPS", {{7, 4}}},                  // upper-case text, the match ends the title
      {"abab", "ab", {{0, 4}}},                           // matches that follow each other directly
      {"aaa", "aa", {{0, 2}}},                            // a term that could overlap itself: no overlap
      {"Über Äpfel und äpfel", "äpfel", {{5, 5}, {15, 5}}},
      {"\xF0\x9F\x98\x80 Cat", "cat", {{3, 3}}},           // after a character of two UTF-16 units
      {"Straße", "STRASSE", {{0, 6}}},
      {"nothing here", "zzz", {}},
      {"an empty text", "", {}},
  };
  // Numbers the files f0.chm, f1.chm and so on so each case gets its own record; the last case
  // leaves f7.chm in the cell.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    cell->setHighlightedString(c.term);
    cell->setFile(record("f" + std::to_string(n++) + ".chm", c.title));
    // Redrawing in the normal state after setFile must keep the marks built from the search
    // string.
    cell->setHighlighted(false, false);
    EXPECT_EQ(marks(cell->textLabel()->attributedText()), c.expected);
    EXPECT_EQ(cell->textLabel()->text(), c.title);
  }
  // The file-name line is marked too.
  cell->setHighlightedString("F");
  cell->setHighlighted(false, false);
  // The detail line is "f7.chm", whose leading "f" matches "F" regardless of case at {0, 1}.
  EXPECT_EQ(marks(cell->detailTextLabel()->attributedText()), (Ranges{{0, 1}}));
  // Highlighting shows the white lines without marks.
  cell->setHighlighted(true, false);
  EXPECT_TRUE(marks(cell->textLabel()->attributedText()).empty());
}

TEST_F(FileListCellTest, ReusedCellsComeBackToTheLeftEdgeWithTheirContentShown) {
  cell->setFrame(ui::Rect::make(-40, 88, 320, 52));
  cell->contentView()->setHidden(true);
  cell->prepareForReuse();
  // prepareForReuse moves the frame back to x 0 but keeps y, width and height.
  EXPECT_EQ(cell->frame(), ui::Rect::make(0, 88, 320, 52));
  EXPECT_FALSE(cell->contentView()->isHidden());
}

}  // namespace
