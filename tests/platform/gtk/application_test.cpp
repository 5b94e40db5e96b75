#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/dispatch/run_loop.h"
#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/temp_home.h"

namespace {

using testing_support::ChildProcess;

using testing_support::kDeadline;

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool eventuallyContains(const std::filesystem::path& file, const std::string& text) {
  return testing_support::waitFor([&] { return contents(file).find(text) != std::string::npos; }, kDeadline);
}

TEST(Application, ASecondStartOnTheHomeHandsItsFilesToTheFirstWhichEndsAfterItsTasks) {
  testing_support::TempDir dir;
  testing_support::SessionBus bus(dir.path());
  std::string address = bus.address();
  ASSERT_FALSE(address.empty()) << "dbus-daemon (package dbus-daemon) did not start";
  std::map<std::string, std::string> environment{{"DBUS_SESSION_BUS_ADDRESS", address}};

  // The files handed in are copies: the user's own stay where they are.
  auto file = [&](const std::string& name) {
    std::ofstream(dir.path() / name) << name;
    return (dir.path() / name).string();
  };
  auto first = dir.path() / "first.txt", second = dir.path() / "second.txt";
  ChildProcess running({TOMELET_APPLICATION_PROBE, file("a.chm")}, first, environment);
  ASSERT_TRUE(eventuallyContains(first, "open a.chm")) << contents(first);

  ChildProcess handing({TOMELET_APPLICATION_PROBE, file("b.epub"), file("c.chm")}, second, environment);
  EXPECT_EQ(handing.wait(kDeadline), 0) << contents(second);
  EXPECT_EQ(contents(second).find("connect"), std::string::npos) << "the second start made a scene of its own";

  // The first gets the files, closes its window, and ends once its background task has.
  EXPECT_EQ(running.wait(kDeadline), 0) << contents(first);
  std::istringstream lines(contents(first));
  std::vector<std::string> said;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("connect", 0) == 0 || line.rfind("open", 0) == 0 || line == "background" || line == "disconnect" ||
        line == "terminate" || line == "task ended" || line == "exit") {
      said.push_back(line);
    }
  }
  // Closing the window puts the program in the background; it is told of its end before it waits
  // for its last task.
  EXPECT_EQ(said, (std::vector<std::string>{"connect", "open a.chm", "open b.epub c.chm", "background", "disconnect",
                                            "terminate", "task ended", "exit"}));
  for (const char* name : {"a.chm", "b.epub", "c.chm"}) EXPECT_EQ(contents(dir.path() / name), name);
}

}  // namespace
