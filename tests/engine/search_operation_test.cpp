/*
 * Runs CHMSearchOperation over a generated ten-page CHM book and checks the reports its handler
 * gets on the main thread. The handler gets one cumulative list after each page with hits, then a
 * final report marked finished. The tests also cover cancelling during a page, continuing from the
 * record a document keeps in lastSearchInfo, a book with no contents, and single-page misses.
 * SetUp makes the opened book the current document, and run drives the main run loop on a virtual
 * clock until the finished report arrives.
 */
#include <gtest/gtest.h>

#include "engine/chm_document.h"
#include "engine/chm_search_operation.h"
#include "tests/engine/book_fixtures.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using dispatch::RunLoop;

namespace {

// One handler call: the groups as passed, and whether the search had ended.
struct Report {
  CHMSharedSearchResultGroups groups;
  bool finished;
};

// A null group list yields no paths instead of failing.
std::vector<std::string> paths(const CHMSharedSearchResultGroups& groups) {
  std::vector<std::string> out;
  if (groups)
    for (const auto& g : *groups) out.push_back(g->path);
  return out;
}

std::string page(const std::string& body) { return "<html><head><title>t</title></head><body>" + body + "</body></html>"; }

// Cancels itself while it searches one page, as the panel would while that page is read.
class CancellingSearch : public CHMSearchOperation {
 public:
  std::size_t cancelAt = 0;
 protected:
  // Cancels before the chosen page is searched, yet still searches it. This lets the test see that
  // a page cancelled mid-search is completed before the final report.
  std::optional<std::vector<CHMSearchResult>> searchPage(std::size_t index) override {
    if (index == cancelAt) cancel();
    return CHMSearchOperation::searchPage(index);
  }
};

// Ten spine pages; "needle" is on pages 1, 3, 5 (twice), 6 (listed only with an anchor), 8 (a name
// holding "%") and 9; page 4 has it only in script and style.
class SearchOperation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work = new testing_support::TempDir;
    book_fixtures::Files files, contents;
    // Contents titles number entries in the order they are added, so page pN gets "Title N"; the
    // listed path may differ from the stored name.
    auto add = [&](const std::string& name, const std::string& local, const std::string& body) {
      files.push_back({name, page(body)});
      contents.push_back({"Title " + std::to_string(contents.size()), local});
    };
    add("p0.htm", "p0.htm", "<p>nothing here</p>");
    add("p1.htm", "p1.htm", "<p>a Needle in p1</p>");
    add("p2.htm", "p2.htm", "<p>hay</p>");
    add("p3.htm", "p3.htm", "<p>needle</p>");
    add("p4.htm", "p4.htm", "<script>var needle;</script><style>.needle{}</style><p>hay</p>");
    add("p5.htm", "p5.htm", "<p>needle and NEEDLE</p>");
    // Listed with an anchor, which the result path keeps.
    add("p6.htm", "p6.htm#sec", "<p id=sec>needle</p>");
    add("p7.htm", "p7.htm", "<p>hay</p>");
    // Stored as "100%.htm" but listed percent-encoded; results report the decoded path.
    add("100%.htm", "100%25.htm", "<p>needle at 100%</p>");
    add("p9.htm", "p9.htm", "<p>last needle</p>");
    book = book_fixtures::generateCHM(work->path() / "search", files, contents);
    // A book with one page and an empty contents list; its search reports an empty list.
    empty = book_fixtures::generateCHM(work->path() / "empty", {{"index.htm", page("needle")}}, {});
  }
  static void TearDownTestSuite() { delete work; }
  void SetUp() override {
    // Lets the run loop wait on timers without real time passing.
    RunLoop::main().useVirtualClockForTesting();
    doc = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(book.string()));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->spine()->size(), 10u);
    CHMDocument::setCurrentDocument(doc);
  }
  void TearDown() override { CHMDocument::setCurrentDocument(nullptr); }

  // Starts the search at contents index from and collects every handler call until a finished
  // report appears, within a limit of 60.
  std::vector<Report> run(const std::shared_ptr<CHMSearchOperation>& op, const std::string& term, std::int64_t from) {
    std::vector<Report> reports;
    op->setSearchTerm(term);
    op->setSearchFromTOCIndex(from);
    op->setSearchingHandler([&](CHMSharedSearchResultGroups groups, bool finished) {
      EXPECT_TRUE(dispatch::isMainThread());
      reports.push_back({std::move(groups), finished});
    });
    auto queue = CHMSearchOperation::makeSearchQueue();
    EXPECT_EQ(queue->name(), "CHMSearchQueue");
    queue->addOperation(op);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !reports.empty() && reports.back().finished; }, 60));
    // Waiting for the queue and then running the loop once more delivers any calls still queued,
    // so a report sent after the finished one would appear in the list.
    queue->waitUntilAllOperationsAreFinished();
    RunLoop::main().runFor(0);
    return reports;
  }

  static inline testing_support::TempDir* work;
  static inline fs::path book, empty;
  std::shared_ptr<CHMDocument> doc;
};

const std::vector<std::string> kHitPages = {"/p1.htm", "/p3.htm", "/p5.htm", "/p6.htm#sec", "/100%.htm", "/p9.htm"};

}  // namespace

TEST_F(SearchOperation, ReportsEachPageWithHitsThenTheWholeListAndKeepsTheRecord) {
  auto reports = run(CHMSearchOperation::init(), "needle", 0);
  // Six pages hit, so there are seven reports: one per page plus the final list.
  ASSERT_EQ(reports.size(), kHitPages.size() + 1);
  for (std::size_t i = 0; i < kHitPages.size(); ++i) {
    EXPECT_FALSE(reports[i].finished);
    EXPECT_EQ(paths(reports[i].groups), std::vector<std::string>(kHitPages.begin(), kHitPages.begin() + i + 1));
  }
  EXPECT_TRUE(reports.back().finished);
  EXPECT_EQ(paths(reports.back().groups), kHitPages);
  // Reports share the groups rather than copying them.
  EXPECT_EQ(reports[0].groups->front(), reports.back().groups->front());

  // Index 2 of the hit list is p5; its two contents entries are one per occurrence, matched
  // regardless of case.
  const CHMSearchResultGroup& p5 = *(*reports.back().groups)[2];
  EXPECT_EQ(p5.title, "Title 5");
  ASSERT_EQ(p5.contents.size(), 2u);
  EXPECT_EQ(p5.contents[1].term, "needle");
  EXPECT_EQ(p5.contents[1].summary, "…needle and NEEDLE…");
  // The range is in UTF-16 units. "…" is one unit, so "NEEDLE" starts at 12 and is 6 long. term
  // holds the searched word, not the spelling that matched.
  EXPECT_EQ(p5.contents[1].termRangeInSummary, (base::Range{12, 6}));

  auto info = doc->lastSearchInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->searchTerm, "needle");
  // The record holds the very list from the last per-page report, and 9 is the last page searched.
  EXPECT_EQ(info->searchResult, reports[kHitPages.size() - 1].groups);
  EXPECT_EQ(info->lastSearchedTOCIndex, 9);
}

TEST_F(SearchOperation, CancelFinishesThePageThenReportsNoneOnceAndClearsTheRecord) {
  auto op = std::shared_ptr<CancellingSearch>(new CancellingSearch);
  op->cancelAt = 5;
  auto reports = run(op, "needle", 0);
  // The reports are p1, p3, p5, then the final one: page 5 is cancelled during its search, yet its
  // hit is still reported.
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(paths(reports[2].groups), (std::vector<std::string>{"/p1.htm", "/p3.htm", "/p5.htm"}));
  EXPECT_FALSE(reports[2].finished);
  // After a cancel, the finished report carries a null list and no record is kept.
  EXPECT_EQ(reports[3].groups, nullptr);
  EXPECT_TRUE(reports[3].finished);
  EXPECT_EQ(doc->lastSearchInfo(), nullptr);
}

TEST_F(SearchOperation, ContinuesFromAnIndexAfterTheRecordedGroups) {
  auto first = std::shared_ptr<CancellingSearch>(new CancellingSearch);
  // Index 99 is never reached, so this run completes and leaves a record to edit.
  first->cancelAt = 99;
  run(first, "needle", 0);
  auto recorded = doc->lastSearchInfo();
  ASSERT_TRUE(recorded);
  // Cuts the record back to p1's group and marks index 2 as searched.
  recorded->searchResult = std::make_shared<const CHMSearchResultGroups>(
      CHMSearchResultGroups{recorded->searchResult->front()});  // as if it had stopped after page 1
  recorded->lastSearchedTOCIndex = 2;

  auto reports = run(CHMSearchOperation::init(), "needle", 3);
  ASSERT_FALSE(reports.empty());
  // The first report starts from the recorded p1 and adds p3, found from index 3 on.
  EXPECT_EQ(paths(reports.front().groups), (std::vector<std::string>{"/p1.htm", "/p3.htm"}));
  EXPECT_EQ(paths(reports.back().groups).size(), kHitPages.size());
  EXPECT_EQ(doc->lastSearchInfo(), recorded);  // the same record, carried on
  EXPECT_EQ(recorded->lastSearchedTOCIndex, 9);

  // Started past the last page: nothing is searched, and the panel still hears that it is over.
  reports = run(CHMSearchOperation::init(), "needle", 20);
  // From index 20 no page is searched; the single finished report returns the recorded list.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].finished);
  EXPECT_EQ(paths(reports[0].groups), kHitPages);
}

TEST_F(SearchOperation, BookWithoutPagesReportsAnEmptyListAndMissesAreNone) {
  auto none = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(empty.string()));
  ASSERT_TRUE(none);
  CHMDocument::setCurrentDocument(none);
  auto reports = run(CHMSearchOperation::init(), "needle", 0);
  // An empty but non-null list, marked finished, and no record kept.
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_TRUE(reports[0].groups);
  EXPECT_TRUE(reports[0].groups->empty());
  EXPECT_TRUE(reports[0].finished);
  EXPECT_EQ(none->lastSearchInfo(), nullptr);

  // Single-page searches give a falsy result for text found only in script or style, for an absent
  // term, and for a missing page.
  EXPECT_FALSE(CHMSearchResult::resultsBySearchingTerm("needle", *doc, "/p4.htm"));  // script and style only
  EXPECT_FALSE(CHMSearchResult::resultsBySearchingTerm("absent", *doc, "/p1.htm"));
  EXPECT_FALSE(CHMSearchResult::resultsBySearchingTerm("needle", *doc, "/missing.htm"));
}
