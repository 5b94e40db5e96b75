/*
 * Checks the encoding chooser's fixed table of labels and encoding numbers, and how its list
 * behaves when shown. A tap checks a row and posts CHMEncodingDidChangeNotification carrying the
 * number, and the list itself changes nothing on the document. A test observer stands in for the
 * reading screen: it applies the number to the current document, which retitles the document and
 * its library record and stores the encoding. The fixture copies a book into the temporary
 * Documents folder, records it in the data center, links record and document, and makes the
 * document current before the list is built. The list reads the current document's encoding to
 * decide which row it checks and scrolls to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engine/chm_document.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/base/notification_center.h"
#include "platform/base/scoped_observations.h"
#include "platform/base/string_encoding.h"
#include "reader/chm_encoding_list_view_controller.h"
#include "reader/chm_reader_state.h"
#include "reader/chm_records.h"
#include "tests/engine/book_fixtures.h"
#include "tests/reader/reader_environment.h"
#include "toolkit/foundation/collation.h"
#include "tests/support/temp_home.h"
#include "tests/support/ui_test.h"

namespace fs = std::filesystem;

namespace {

// Every CHMEncodingDidChangeNotification's encoding number.
struct Choices {
  // Records the number carried by each announcement, in order, for as long as this object lives.
  Choices() {
    token = base::NotificationCenter::defaultCenter().addObserver(
        CHMEncodingDidChangeNotification, nullptr, [this](const base::Notification& n) {
          EXPECT_TRUE(n.userInfo.empty());
          // The payload is a shared pointer to an int64 encoding number; the user info must be
          // empty.
          numbers.push_back(*std::static_pointer_cast<std::int64_t>(n.payload));
        });
  }
  // Removing the observer keeps a later announcement from writing into a destroyed object.
  ~Choices() { base::NotificationCenter::defaultCenter().removeObserver(token); }
  std::vector<std::int64_t> numbers;
  base::ObserverToken token;
};

class EncodingChooserTest : public testing_support::UITest {
 protected:
  void TearDown() override {
    // Clears the current document so the next test's list does not read this book's encoding.
    CHMDocument::setCurrentDocument(nullptr);
    UITest::TearDown();
  }

  // A book in Documents with its record, opened and linked as the reader opens one, and made current.
  std::shared_ptr<CHMDocument> openBook(const fs::path& source) {
    fs::path file = home.documents() / source.filename();
    fs::copy_file(source, file);
    auto url = base::URL::fileURLWithPath(file.string());
    // The record is added with the title "As listed" and the file name as its uid, before the
    // document exists.
    record = std::dynamic_pointer_cast<CHMFile>(WPJFMDataCenter::sharedCenter()->addFileWithURL(
        url, CHMFile::kEntityName, {{"title", "As listed"}, {"uid", file.filename().string()}}, nullptr));
    auto document = CHMDocument::initWithFileURL(url);
    // Links the record to the document, so that applying an encoding updates the record as well.
    CHMReaderState::setFile(*document, record);
    CHMDocument::setCurrentDocument(document);
    return document;
  }

  // The list as the options push it, shown in a window.
  std::shared_ptr<CHMEncodingListViewController> showList() {
    auto list = CHMEncodingListViewController::init();
    window = showInWindow(list, {400, 700});
    return list;
  }
  bool isChecked(CHMEncodingListViewController& list, const base::IndexPath& path) {
    // Returns no cell for a row that is off screen, so such a row reads as unchecked; this is why
    // the tests scroll a row into view and run a turn before checking it.
    auto cell = list.tableView()->cellForRowAtIndexPath(path);
    return cell && cell->accessoryType() == ui::TableViewCellAccessoryType::Checkmark;
  }
  // Whether the row sits in the middle of the visible table.
  bool isInTheMiddle(CHMEncodingListViewController& list, const base::IndexPath& path) {
    auto table = list.tableView();
    double visibleMiddle = table->contentOffset().y + table->bounds().height() / 2;
    // Within one point of the centre of the visible part of the table.
    return std::abs(table->rectForRowAtIndexPath(path).midY() - visibleMiddle) < 1;
  }

  reader_testing::ReaderEnvironment environment{testing_support::EnvironmentOptions().withLibrary(),
                                                reader_testing::ReaderEnvironment::Defaults::Empty};
  testing_support::TempHome& home = environment.home;
  std::shared_ptr<CHMFile> record;
  std::shared_ptr<ui::Window> window;
};

}  // namespace

TEST(CHMEncodingTable, EveryLabelAndNumberAsListed) {
  using base::IndexPath;
  // Rows listed in the table's order, so each row's index within its section comes from its
  // position here: Greek (Windows) is the second row of section 8, giving {8, 1}, and Cyrillic
  // (Windows) is the fourth of section 9, giving {9, 3}.
  struct Row {
    std::size_t section;
    const char* label;
    std::int64_t number;
  } const expected[] = {
      {0, "Default", -1},
      {1, "Unicode (UTF-8)", 4},
      {2, "Western (ISO Latin 1)", 5},
      {2, "Western (Mac OS Roman)", 30},
      {3, "Janpanese (Shift JIS)", 8},
      {3, "Janpanese (ISO 2022-JP)", 21},
      {3, "Janpanese (EUC)", 3},
      {3, "Janpanese (Shift JIS X0213)", 0x80000628},
      {4, "Traditional Chinese (Big 5)", 0x80000A03},
      {4, "Traditional Chinese (Big 5 HKSCS)", 0x80000A06},
      {4, "Traditional Chinese (Windows, DOS)", 0x80000423},
      {5, "Korean (ISO 2022-KR)", 0x80000840},
      {5, "Korean (Mac OS)", 0x80000003},
      {5, "Korean (Windows, DOS)", 0x80000422},
      {6, "Arabic (ISO 8859-6)", 0x80000206},
      {6, "Arabic (Windows)", 0x80000506},
      {7, "Hebrew (ISO 8859-8)", 0x80000208},
      {7, "Hebrew (Windows)", 0x80000505},
      {8, "Greek (ISO 8859-7)", 0x80000207},
      {8, "Greek (Windows)", 13},
      {9, "Cyrillic (ISO 8859-5)", 0x80000205},
      {9, "Cyrillic (Mac OS)", 0x80000007},
      {9, "Cyrillic (KOI8-R)", 0x80000A02},
      {9, "Cyrillic (Windows)", 11},
      {9, "UKrainian (KOI8-U)", 0x80000A08},
      {10, "Thai (Windows, DOS)", 0x8000041D},
      {11, "Simplified Chinese (GB 2312)", 0x80000630},
      {11, "Simplified Chinese (HZ GB 2312)", 0x80000A05},
      {11, "Chinese (GB 18030)", 0x80000632},
      {12, "Central European (ISO Latin 2)", 9},
      {12, "Central European (Mac OS)", 0x8000001D},
      {12, "Central European (Windows Latin 2)", 15},
      {13, "Vietnamese (Windows)", 0x80000508},
      {14, "Turkish (ISO Latin 5)", 0x80000209},
      {14, "Turkish (Windows Latin 5)", 14},
      {15, "Central European (ISO Latin 4)", 0x80000204},
      {15, "Baltic (Windows)", 0x80000507},
  };
  const auto& table = CHMEncodingListViewController::encodingTable();
  ASSERT_EQ(table.size(), 16u);
  std::vector<std::size_t> rowsSeen(16, 0);
  for (const Row& row : expected) {
    // Counts the rows met so far in each section; that count is the expected row index.
    const std::size_t index = rowsSeen[row.section]++;
    ASSERT_LT(index, table[row.section].size()) << row.label;
    EXPECT_EQ(table[row.section][index]->label, row.label);
    EXPECT_EQ(table[row.section][index]->encoding, row.number) << row.label;
    // Every encoding but none is one the platform knows by name.
    if (row.number != -1) {
      // -1 is the Default row's number and is the only one skipped here.
      EXPECT_TRUE(base::stringEncodingInfo(static_cast<base::StringEncoding>(row.number))) << row.label;
    }
    EXPECT_EQ(CHMEncodingListViewController::nameForEncoding(row.number), row.label);
    EXPECT_EQ(CHMEncodingListViewController::indexPathForEncoding(row.number), (IndexPath{row.section, index}));
  }
  // Each section must hold exactly the rows listed, with none left over.
  for (std::size_t section = 0; section < 16; ++section) EXPECT_EQ(rowsSeen[section], table[section].size());

  // A number no row carries is named "Default" and points at its row.
  EXPECT_EQ(CHMEncodingListViewController::nameForEncoding(12), "Default");
  EXPECT_EQ(CHMEncodingListViewController::indexPathForEncoding(0x80000100), (IndexPath{0, 0}));
}

TEST_F(EncodingChooserTest, ChoosingARowChecksItAndAnnouncesItsNumberAndTheListStaysOpen) {
  auto document = openBook(testing_support::sharedFixture("putty.chm"));
  auto list = showList();
  auto table = list->tableView();
  EXPECT_EQ(table->style(), ui::TableViewStyle::Grouped);
  EXPECT_EQ(table->contentInset().top, 20);
  EXPECT_FALSE(list->searchControllerEnabled());
  // With no encoding chosen yet, the list opens at and checks Default.
  EXPECT_EQ(list->indexPathToScrollTo(), (base::IndexPath{0, 0}));
  EXPECT_TRUE(isChecked(*list, {0, 0}));
  EXPECT_FALSE(table->headerTitleForSection(3));
  auto label = table->cellForRowAtIndexPath({0, 0})->textLabel();
  EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
  // The row label may shrink to fit its width, down to 11 points at the smallest.
  EXPECT_DOUBLE_EQ(label->minimumScaleFactor(), 11 / label->font()->pointSize());

  Choices choices;
  table->scrollToRowAtIndexPath({8, 1}, ui::TableViewScrollPosition::None, false);
  runTurn();
  // Greek (Windows) carries number 13, which is what the announcement must carry.
  table->simulateTapRowAtIndexPath({8, 1});  // "Greek (Windows)"
  EXPECT_EQ(choices.numbers, (std::vector<std::int64_t>{13}));
  EXPECT_TRUE(isChecked(*list, {8, 1}));
  // The tap leaves no row selected; only the checkmark marks the choice.
  EXPECT_FALSE(table->indexPathForSelectedRow());
  // The row to scroll to follows the new choice.
  EXPECT_EQ(list->indexPathToScrollTo(), (base::IndexPath{8, 1}));
  table->scrollToRowAtIndexPath({0, 0}, ui::TableViewScrollPosition::Top, false);
  runTurn();
  EXPECT_FALSE(isChecked(*list, {0, 0}));
  table->simulateTapRowAtIndexPath({0, 0});
  EXPECT_EQ(choices.numbers, (std::vector<std::int64_t>{13, -1}));
  EXPECT_TRUE(isChecked(*list, {0, 0}));
  // Announcing is all the list does: the reading screen applies the choice.
  EXPECT_EQ(document->userTextEncoding(), base::kStringEncodingNone);
  // The list is still the window's root, so choosing does not close it.
  EXPECT_EQ(window->rootViewController(), list);
}

TEST_F(EncodingChooserTest, TheChosenEncodingIsTheBooksAndItsRecordsAndTheListOpensAtIt) {
  // A book whose title bytes are Cyrillic in windows-1251 while its language says Western.
  testing_support::TempDir work;
  fs::path folder = work.path() / "book";
  fs::create_directories(folder);
  book_fixtures::generateCHM(folder, {{"page.htm", "<html><body>page</body></html>"}}, {{"Page", "page.htm"}});
  // Writes the title into the project file as raw single-byte text, so it only reads correctly
  // when decoded as windows-1251.
  book_fixtures::replaceInFile(folder / "book.hhp", "Title=Generated", "Title=\xC3\xEB\xE0\xE2\xE0");
  fs::path book = book_fixtures::compileCHM(folder);
  auto document = openBook(book);
  // With the default encoding the title is not yet read as the expected text.
  EXPECT_NE(document->title(), "Глава");

  // What the reading screen does when it hears of a choice.
  base::ScopedObservations observer;
  // Applies each announced number to the current document, as the reading screen does.
  observer.add(CHMEncodingDidChangeNotification, nullptr, [&](const base::Notification& n) {
    CHMReaderState::applyUserTextEncoding(*CHMDocument::currentDocument(), *std::static_pointer_cast<std::int64_t>(n.payload));
  });
  auto list = showList();
  const base::IndexPath cyrillic{9, 3};
  list->tableView()->scrollToRowAtIndexPath(cyrillic, ui::TableViewScrollPosition::None, false);
  runTurn();
  list->tableView()->simulateTapRowAtIndexPath(cyrillic);

  EXPECT_EQ(document->userTextEncoding(), base::kWindowsCP1251StringEncoding);
  EXPECT_EQ(document->title(), "Глава");
  // 11 is the number of Cyrillic (Windows) in the table above; the record gets the new title and
  // its collation section too.
  EXPECT_EQ(record->userTextEncoding(), 11);
  EXPECT_EQ(record->title(), "Глава");
  EXPECT_EQ(record->sectionName(), wpj_collationTitle("Глава"));
  // Saves, drops the in-memory objects and fetches the record again, so the encoding is shown to
  // be in the store and not only in memory.
  ASSERT_TRUE(WPJFMDataCenter::sharedCenter()->mainManagedObjectContext()->save());
  WPJFMDataCenter::sharedCenter()->resetMainManagedObjectContext();
  auto stored = CHMFile::fileByFilename(book.filename().string());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->userTextEncoding(), 11);

  // Opened again, the list checks that row and scrolls it to the middle.
  window.reset();
  auto again = showList();
  EXPECT_EQ(again->indexPathToScrollTo(), cyrillic);
  // Advances the clock by one second, which lets the new list finish scrolling to the chosen row
  // before its cell and position are checked.
  advance(1);
  EXPECT_TRUE(isChecked(*again, cyrillic));
  EXPECT_TRUE(isInTheMiddle(*again, cyrillic));
}
