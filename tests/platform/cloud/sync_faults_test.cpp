// A pass that fails at any statement of its own (each prepare, step and exec in turn) reports the
// failure and leaves the store and what sync keeps beside it consistent: the next passes end where a
// pass without the failure would have.
#include <gtest/gtest.h>

#include "platform/dispatch/run_loop.h"
#include "tests/platform/cloud/sync_test_support.h"
#include "tests/support/sql_faults.h"

using namespace sync_testing;

namespace {

// Two machines with changes on both sides waiting, then one pass of a's that fails at statement
// `faultAt` of its own thread (none for 0). Answers the library both end with.
std::vector<std::string> passFailingAt(int faultAt, bool* fired) {
  SharedContainer set(testing_support::TempDir::Storage::Memory);
  auto a = set.machine("a"), b = set.machine("b");
  a->settings.baselineInterval = b->settings.baselineInterval = 2;
  a->link(a->addBook("U1", "one"), "collection", a->addCollection("Fiction", 0));
  a->addBook("U2", "two");
  a->addHighlight("H1", "U1", "first");
  EXPECT_TRUE(converge({a, b}));

  b->remove(b->find("CHMFile", "uid", "U2"));
  b->set(b->find("CHMAnnotation", "id", "H1"), "note", "from b");
  b->addBookmark("K1", "U1");
  b->set(b->find("WPJFMCollection", "name", "Fiction"), "name", "Novels");
  EXPECT_FALSE(b->pass());
  a->set(a->find("CHMFile", "uid", "U1"), "title", "from a");
  a->addHighlight("H2", "U1", "second");
  a->addCollection("Travel", 0);

  std::optional<base::Error> error;
  {
    testing_support::SqlFaultAt fault(faultAt, [] { return !dispatch::isMainThread(); });
    error = a->pass();
    *fired = fault.fired();
  }
  EXPECT_EQ(static_cast<bool>(error), *fired);  // a failure is never reported as success
  EXPECT_TRUE(converge({a, b})) << differences({a, b});
  a->reopenStore();  // what the failed pass left, read afresh
  EXPECT_EQ(a->mainContextContents(), a->contents());
  return a->contents();
}

}  // namespace

TEST(SyncFaults, APassFailingAtAnyStatementEndsWhereOneWithoutTheFailureWould) {
  bool fired = false;
  const std::vector<std::string> expected = passFailingAt(0, &fired);
  ASSERT_EQ(expected.size(), 6u);  // Novels and Travel, U1, H1 and H2, K1
  int n = 1;
  for (; n < 5000; ++n) {
    SCOPED_TRACE("a fault at statement " + std::to_string(n));
    EXPECT_EQ(passFailingAt(n, &fired), expected);
    if (!fired || HasFailure()) break;
  }
  EXPECT_GT(n, 50);  // the pass reached that many statements
}
