#include <gtest/gtest.h>

#include "tests/platform/cloud/sync_test_support.h"

using namespace sync_testing;

TEST(Sync, ChangesReachEveryMachineAndTheMainContext) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b");
  auto fiction = a->addCollection("Fiction", 0);
  auto book = a->addBook("U1", "alpha");
  a->link(book, "collection", fiction);
  a->addHighlight("H1", "U1", "first note");
  a->addBookmark("B1", "U1");
  ASSERT_FALSE(a->pass());
  ASSERT_FALSE(b->pass());
  EXPECT_EQ(b->contents(), a->contents());
  EXPECT_EQ(b->mainContextContents(), b->contents());
  EXPECT_EQ(b->contents().size(), 4u);

  b->set(b->find("CHMAnnotation", "id", "H1"), "note", "changed on b");
  b->set(b->find("CHMFile", "uid", "U1"), "title", "Beta");
  ASSERT_FALSE(b->pass());
  ASSERT_FALSE(a->pass());
  EXPECT_EQ(a->contents(), b->contents());
  EXPECT_EQ(a->mainContextContents(), a->contents());
  EXPECT_EQ(a->find("CHMFile", "uid", "U1")->stringForKey("sectionName"), "B");  // derived here, not sent
}
