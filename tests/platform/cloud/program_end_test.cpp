#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

#include "tests/platform/cloud/sync_test_support.h"

extern char** environ;

using namespace sync_testing;
namespace fs = std::filesystem;

namespace {

struct Ended {
  int status = -1;
  double quitToEndSeconds = -1;
};

// Runs the helper on the home; it ends `milliseconds` into its pass.
Ended endDuringPass(const fs::path& home, const fs::path& container, int milliseconds, const fs::path& output) {
  std::string h = home.string(), c = container.string(), ms = std::to_string(milliseconds);
  char* argv[] = {const_cast<char*>(CLOUD_EXIT_HELPER), h.data(), c.data(), ms.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  Ended ended;
  const int spawned = posix_spawn(&pid, CLOUD_EXIT_HELPER, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return ended;
  waitpid(pid, &ended.status, 0);
  const auto end = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
  long long quit = 0;
  if (std::ifstream(output) >> quit) ended.quitToEndSeconds = (end.count() - quit) / 1e6;
  return ended;
}

}  // namespace

// The program may end while a pass takes in many change sets from another machine: it must end
// cleanly and quickly, and leave the store and the sync folder so that the next start finishes the sync.
TEST(SyncAtProgramEnd, AProgramEndingDuringAPassEndsCleanlyAndTheNextPassFinishesIt) {
  SharedContainer set(testing_support::TempDir::Storage::Memory);
  auto other = set.machine("other");
  other->settings.changesPerFile = 50;
  for (int i = 0; i < 20000; ++i) other->addBook("B" + std::to_string(i), "book " + std::to_string(i));
  ASSERT_FALSE(other->pass());
  // How long a whole pass takes here (on a copy of the folder): the program ends at seeded moments inside one.
  fs::create_directories(set.dir.path() / "timing");
  fs::copy(set.container(), set.dir.path() / "timing" / "Cloud", fs::copy_options::recursive);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(Machine::create(set.dir.path() / "timing" / "home", set.dir.path() / "timing" / "Cloud")->pass());
  const int passMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::mt19937 random(20261215);
  for (int round = 0; round < 6; ++round) {
    const int milliseconds = std::uniform_int_distribution<int>(0, passMilliseconds)(random);
    SCOPED_TRACE("ended " + std::to_string(milliseconds) + " ms into the pass");
    const fs::path root = set.dir.path() / ("round" + std::to_string(round));
    fs::create_directories(root);
    fs::copy(set.container(), root / "Cloud", fs::copy_options::recursive);

    Ended ended = endDuringPass(root / "home", root / "Cloud", milliseconds, root / "quit.txt");
    ASSERT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0) 
        << (WIFSIGNALED(ended.status) ? "ended by signal " + std::to_string(WTERMSIG(ended.status)) : "status " + std::to_string(ended.status));
    std::printf("quit to end: %.3f s\n", ended.quitToEndSeconds);

    auto restarted = Machine::create(root / "home", root / "Cloud");
    ASSERT_FALSE(restarted->pass());
    EXPECT_EQ(restarted->contents(), other->contents());
    // What the ended pass wrote into the sync folder reads whole on another machine.
    auto another = Machine::create(root / "another", root / "Cloud");
    ASSERT_TRUE(converge({restarted, another})) << differences({restarted, another});
  }
}
