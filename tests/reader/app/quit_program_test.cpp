// Closing the program's window while sync takes in a large pass from another machine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/platform/cloud/sync_machine.h"
#include "tests/reader/app/running_program.h"
#include "tests/support/screen_capture.h"
#include "tests/support/temp_home.h"

namespace program_test {
namespace {

namespace fs = std::filesystem;
constexpr int kHighlights = 20000;

bool isProgramWindow(const Widget& widget) {
  return widget.depth == 0 && widget.type == "GtkApplicationWindow" && widget.shown();
}

// The program ends at once and cleanly, whatever step of the pass it is at, and its next start
// finishes the sync from the store and the sync folder it left.
TEST(QuitDuringSyncTest, ClosingTheWindowDuringAPassEndsTheProgramCleanlyAndTheNextStartFinishesIt) {
  // Another machine's library, one book with many highlights, sent in many small change sets.
  testing_support::TempDir other(testing_support::TempDir::Storage::Memory);
  fs::create_directories(other.path() / "Cloud");
  auto machine = sync_testing::Machine::create(other.path() / "home", other.path() / "Cloud", "CHMStore");
  machine->settings.changesPerFile = 50;
  machine->addBook("R", "from the other machine", "remote.chm");
  for (int i = 0; i < kHighlights; ++i) machine->addHighlight("H" + std::to_string(i), "R");
  ASSERT_FALSE(machine->pass());

  std::mt19937 random(20261215);
  for (int round = 0; round < 3; ++round) {
    const int milliseconds = std::uniform_int_distribution<int>(0, 2500)(random);
    SCOPED_TRACE("closed " + std::to_string(milliseconds) + " ms after the window showed");
    RunningProgram program({});
    fs::copy(other.path() / "Cloud", program.home() / "Cloud", fs::copy_options::recursive);
    std::ofstream(program.home() / "preferences.json") << R"({"iCloudSyncEnabled": true})";
    ASSERT_TRUE(program.start()) << program.output();

    // The seeded moment of the close, somewhere in the first pass (it takes about two seconds here).
    testing_support::waitFor([] { return false; }, milliseconds / 1000.0);
    auto window = program.waitForWidget(isProgramWindow);
    ASSERT_TRUE(window);
    ASSERT_TRUE(testing_support::askWindowToClose(window->xWindow));
    const auto closed = std::chrono::steady_clock::now();
    const int status = program.waitForEnd();
    std::printf("closed to ended: %.3f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count());
    ASSERT_EQ(status, 0) << program.output();

    ASSERT_TRUE(program.start()) << program.output();
    EXPECT_TRUE(testing_support::waitFor(
        [&] { return program.storedRecords("CHMManagedPagePosition", "CHMAnnotation") == kHighlights; }, 4 * kDeadline))
        << program.storedRecords("CHMManagedPagePosition", "CHMAnnotation") << " highlights\n" << program.output();
  }
}

}  // namespace
}  // namespace program_test
