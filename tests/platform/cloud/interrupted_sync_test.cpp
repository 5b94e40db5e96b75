#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/platform/cloud/sync_test_support.h"

extern char** environ;

using namespace sync_testing;

namespace {

// Runs the helper program's pass on the machine's home and answers how it ended.
int passKilledAt(const Machine& m, const std::filesystem::path& container, const std::string& point, int count) {
  std::string home = m.home().string(), folder = container.string(), times = std::to_string(count);
  char* argv[] = {const_cast<char*>(CLOUD_SYNC_HELPER), home.data(), folder.data(), const_cast<char*>(point.c_str()),
                  times.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, CLOUD_SYNC_HELPER, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace

TEST(SyncInterrupted, AMachineKilledInThePassLosesNothingAndConvergesOnTheNext) {
  struct Case {
    const char* point;
    int count;
    bool attachedBefore;
  } cases[] = {
      {"merge.transaction", 2, true},  // inside a merge transaction, before its commit
      {"merge.committed", 3, true},    // between two transactions of one change set
      {"export.written", 1, true},     // the change set is out, the store does not know yet
      {"attach.written", 1, false},    // the whole store is out, the attachment not recorded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    SharedContainer set;
    auto a = set.machine("a"), b = set.machine("b");
    b->addBook("B1", "b's own");
    if (c.attachedBefore) {
      ASSERT_FALSE(b->pass());
    }
    a->addBook("U1", "one");
    for (int i = 0; i < 1000; ++i) a->addHighlight("H" + std::to_string(i), "U1", "note " + std::to_string(i));
    ASSERT_FALSE(a->pass());
    b->addHighlight("HB", "B1", "made on b");
    b->dropEnsemble();

    int status = passKilledAt(*b, set.container(), c.point, c.count);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    b->restartEnsemble();
    ASSERT_FALSE(b->pass());
    ASSERT_TRUE(converge({a, b})) << differences({a, b});
    EXPECT_EQ(a->contents().size(), 1003u);
    b->reopenStore();  // what the killed pass wrote is read by a main context that starts afresh
    EXPECT_EQ(b->mainContextContents(), a->contents());
  }
}
