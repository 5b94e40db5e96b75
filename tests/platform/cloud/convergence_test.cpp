// Three machines changing one library at once: passes run on the ensembles' own threads while, at
// every point between a pass's transactions, the main thread makes the changes the seed chooses, on
// any machine, either while the pass waits or beside it as it goes on. Whatever the interleaving, the
// machines end with the same library and nothing deleted comes back.
//
// $TOMELET_SYNC_SEEDS sets how many seeds run (a longer run than the default, locally);
// $TOMELET_SYNC_SEED runs that one alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <set>

#include "platform/dispatch/queue.h"
#include "tests/platform/cloud/sync_test_support.h"

using namespace sync_testing;

namespace {

int seedCount() {
  const char* seeds = std::getenv("TOMELET_SYNC_SEEDS");
  return seeds && std::atoi(seeds) > 0 ? std::atoi(seeds) : 150;
}

store::ManagedObjectPtr any(Machine& m, const char* entity, std::mt19937& rng) {
  auto all = m.context()->executeFetchRequest(store::FetchRequest::fetchRequestWithEntityName(entity));
  std::erase_if(all, [](const store::ManagedObjectPtr& o) { return o->isDeleted(); });
  return all.empty() ? nullptr : all[rng() % all.size()];
}

class Replicas {
 public:
  explicit Replicas(unsigned seed) : set_(testing_support::TempDir::Storage::Memory), rng_(seed) {
    for (const char* name : {"a", "b", "c"}) {
      auto m = set_.machine(name);
      m->settings.baselineInterval = 4;  // baselines and compaction all along
      m->checkpoint = [this](std::string_view point) { interleave(point); };
      machines_.push_back(m);
    }
  }
  ~Replicas() { dispatch::RunLoop::main().runFor(0); }  // changes still posted run before the machines go

  const std::vector<std::shared_ptr<Machine>>& machines() const { return machines_; }
  // A machine that joins late: it starts from a baseline, the early change sets being gone.
  std::shared_ptr<Machine> join() { return set_.machine("late"); }
  const std::set<std::string>& deleted() const { return deleted_; }
  std::mt19937& rng() { return rng_; }
  void quiet() { quiet_ = true; }

  // One random change on a random machine, as a user makes it, saved at once.
  void change() {
    static const char* names[] = {"Fiction", "Travel", "Work"};
    Machine& m = *machines_[rng_() % machines_.size()];
    const std::string word = "w" + std::to_string(rng_() % 100), serial = std::to_string(++serial_);
    switch (rng_() % 15) {
      case 0:
      case 1: {
        std::string uid = "U" + std::to_string(rng_() % 6);
        if (!m.find("CHMFile", "uid", uid)) m.addBook(uid, word);
        break;
      }
      case 2:
        if (auto book = any(m, "CHMFile", rng_)) m.set(book, "title", word);
        break;
      case 3:
        if (auto book = any(m, "CHMFile", rng_)) {
          // Its highlights and bookmarks go with it.
          for (const char* key : {"annotations", "bookmarks"})
            for (const auto& child : book->objectsForKey(key)) deleted_.insert(*child->stringForKey("id"));
          m.remove(book);
        }
        break;
      case 4: {
        std::string name = names[rng_() % 3];
        if (!m.find("WPJFMCollection", "name", name)) m.addCollection(name, static_cast<int>(rng_() % 3));
        break;
      }
      case 5:
        if (auto book = any(m, "CHMFile", rng_)) m.link(book, "collection", rng_() % 3 ? any(m, "WPJFMCollection", rng_) : nullptr);
        break;
      case 6:
        if (auto collection = any(m, "WPJFMCollection", rng_)) m.remove(collection);
        break;
      case 7:
      case 8:
        if (auto book = any(m, "CHMFile", rng_)) m.addHighlight("H" + serial, *book->stringForKey("uid"), word);
        break;
      case 9:
        if (auto highlight = any(m, "CHMAnnotation", rng_)) m.set(highlight, "note", word);
        break;
      case 10:
        if (auto highlight = any(m, "CHMAnnotation", rng_)) {
          deleted_.insert(*highlight->stringForKey("id"));
          m.remove(highlight);
        }
        break;
      case 11: {  // identities changed in place
        std::string name = names[rng_() % 3];
        if (auto collection = any(m, "WPJFMCollection", rng_); collection && !m.find("WPJFMCollection", "name", name))
          m.set(collection, "name", name);
        break;
      }
      case 12: {
        std::string uid = "U" + std::to_string(rng_() % 6);
        if (auto book = any(m, "CHMFile", rng_); book && !m.find("CHMFile", "uid", uid)) m.set(book, "uid", uid);
        break;
      }
      case 13:
        if (auto book = any(m, "CHMFile", rng_)) m.addBookmark("K" + serial, *book->stringForKey("uid"));
        break;
      case 14:
        if (auto book = any(m, "CHMFile", rng_)) m.set(book, "lastReadPosition", base::Data{static_cast<std::uint8_t>(rng_())});
        break;
    }
  }

 private:
  // On a pass's thread, between two of its transactions: the seed decides whether changes are made
  // now, while the pass waits, or posted to run beside it.
  void interleave(std::string_view point) {
    if (quiet_ || point == "merge.transaction") return;  // inside a transaction a save would wait for it
    dispatch::Queue::main().sync([&] {
      const unsigned what = rng_() % 5, count = rng_() % 3 + 1;
      if (what == 3) {
        for (unsigned i = 0; i < count; ++i) change();
      } else if (what == 4) {
        dispatch::Queue::main().async([this, count] {
          for (unsigned i = 0; i < count && !quiet_; ++i) change();
        });
      }
    });
  }

  SharedContainer set_;
  std::vector<std::shared_ptr<Machine>> machines_;
  std::mt19937 rng_;
  int serial_ = 0;
  std::set<std::string> deleted_;
  std::atomic<bool> quiet_ = false;
};

bool holdsAny(const std::vector<std::string>& lines, const std::set<std::string>& ids) {
  for (const std::string& line : lines)
    for (const std::string& id : ids)
      if (line.find("id=\"" + id + "\"") != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(SyncConvergence, MachinesChangingTheLibraryWhilePassesRunEndEqualWithNothingDeletedBack) {
  const char* one = std::getenv("TOMELET_SYNC_SEED");
  const int first = one ? std::atoi(one) : 1, last = one ? first : seedCount();
  for (int seed = first; seed <= last; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Replicas replicas(seed);
    for (int step = 0; step < 40; ++step) {
      auto& rng = replicas.rng();
      if (rng() % 3 == 0) ASSERT_FALSE(replicas.machines()[rng() % 3]->pass());
      else replicas.change();
    }
    replicas.quiet();
    dispatch::RunLoop::main().runFor(0);  // changes still posted
    std::vector<std::shared_ptr<Machine>> machines = replicas.machines();
    std::shuffle(machines.begin(), machines.end(), replicas.rng());
    // File names are per machine: identities changed in place may leave them different.
    ASSERT_TRUE(converge(machines, 8, false)) << differences(machines, false);
    if (seed % 10 == 0) {
      machines.push_back(replicas.join());
      ASSERT_TRUE(converge(machines, 8, false)) << differences(machines, false);
    }
    for (const auto& m : machines) {
      EXPECT_EQ(m->mainContextContents(), m->contents());
      EXPECT_FALSE(holdsAny(m->contents(), replicas.deleted()));
    }
  }
}
