#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/platform/cloud/sync_test_support.h"

using namespace sync_testing;

namespace {

store::ManagedObjectPtr any(Machine& m, const char* entity, std::mt19937& rng) {
  auto all = m.context()->executeFetchRequest(store::FetchRequest::fetchRequestWithEntityName(entity));
  return all.empty() ? nullptr : all[rng() % all.size()];
}

// One random change made on the machine, as a user would make it, saved at once.
void randomChange(Machine& m, std::mt19937& rng, int serial) {
  static const char* names[] = {"Fiction", "Travel", "Work"};
  const std::string word = "w" + std::to_string(rng() % 100);
  switch (rng() % 13) {
    case 0:
    case 1: {
      std::string uid = "U" + std::to_string(rng() % 6);
      if (!m.find("CHMFile", "uid", uid)) m.addBook(uid, word);
      break;
    }
    case 2:
      if (auto book = any(m, "CHMFile", rng)) m.set(book, "title", word);
      break;
    case 3:
      if (auto book = any(m, "CHMFile", rng)) m.remove(book);
      break;
    case 4: {
      std::string name = names[rng() % 3];
      if (!m.find("WPJFMCollection", "name", name)) m.addCollection(name, static_cast<int>(rng() % 3));
      break;
    }
    case 5:
      if (auto book = any(m, "CHMFile", rng)) m.link(book, "collection", rng() % 3 ? any(m, "WPJFMCollection", rng) : nullptr);
      break;
    case 6:
      if (auto collection = any(m, "WPJFMCollection", rng)) m.remove(collection);
      break;
    case 7:
    case 8:
      if (auto book = any(m, "CHMFile", rng)) m.addHighlight("H" + std::to_string(serial), *book->stringForKey("uid"), word);
      break;
    case 9:
      if (auto highlight = any(m, "CHMAnnotation", rng)) m.set(highlight, "note", word);
      break;
    case 10:
      if (auto highlight = any(m, "CHMAnnotation", rng)) m.remove(highlight);
      break;
    case 11: {  // identities changed in place
      std::string name = names[rng() % 3];
      if (auto collection = any(m, "WPJFMCollection", rng); collection && !m.find("WPJFMCollection", "name", name))
        m.set(collection, "name", name);
      break;
    }
    case 12: {
      std::string uid = "U" + std::to_string(rng() % 6);
      if (auto book = any(m, "CHMFile", rng); book && !m.find("CHMFile", "uid", uid)) m.set(book, "uid", uid);
      break;
    }
  }
}

}  // namespace

TEST(SyncConvergence, RandomInsertsEditsAndDeletionsConvergeInAnyOrderOfPasses) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SharedContainer set;
    std::vector<std::shared_ptr<Machine>> machines = {set.machine("a"), set.machine("b"), set.machine("c")};
    std::mt19937 rng(seed);
    for (auto& m : machines) m->settings.baselineInterval = 3;  // baselines and compaction all along
    for (int step = 0; step < 120; ++step) {
      Machine& m = *machines[rng() % machines.size()];
      if (rng() % 10 == 0) ASSERT_FALSE(m.pass());
      else randomChange(m, rng, step);
    }
    for (int round = 0; round < 3; ++round)
      for (auto& m : machines) ASSERT_FALSE(m->pass());
    machines.push_back(set.machine("late"));  // starts from a baseline: the early change sets are gone
    std::shuffle(machines.begin(), machines.end(), rng);
    // File names are per machine: identities changed in place may leave them different.
    ASSERT_TRUE(converge(machines, 10, false)) << differences(machines, false);
    for (const auto& m : machines) EXPECT_EQ(m->mainContextContents(), m->contents());
  }
}
