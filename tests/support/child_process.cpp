/*
 * Test helpers for outside processes. ChildProcess spawns a command, polls it with waitpid without
 * blocking, records its exit status once, and stops and reaps it on destruction. waitFor polls a
 * condition while running the main run loop in 20 ms slices. SessionBus starts a D-Bus session
 * daemon whose address is read from its output file. runTool runs a command to completion, and the
 * x* wrappers use it to drive xdotool.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/dispatch/run_loop.h"
#include "tests/support/spawn.h"

namespace testing_support {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::filesystem::path& output,
                           const std::map<std::string, std::string>& environment)
    : pid_(spawnChild(arguments, output, environment)) {}

ChildProcess::~ChildProcess() {
  // Only a child that is still running is sent SIGTERM; the blocking waitpid then reaps it, so no
  // zombie is left behind.
  if (pid_ > 0 && !hasExited()) {
    terminate();
    ::waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::hasExited() {
  if (exited_) return true;
  int status = 0;
  // Once the child has been reaped, later calls rely on exited_, since a second waitpid would
  // fail.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  exited_ = true;
  // A signal death is stored as 128 plus the signal number, for example SIGTERM (15) gives 143.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

int ChildProcess::wait(double timeoutSeconds) {
  waitFor([&] { return hasExited(); }, timeoutSeconds);
  // Gives -1 when the child has not exited within the timeout.
  return exited_ ? status_ : -1;
}

bool waitFor(const std::function<bool()>& condition, double timeoutSeconds) {
  auto& loop = dispatch::RunLoop::main();
  double giveUpAt = loop.now() + timeoutSeconds;
  // The condition is tested before the deadline, so a condition that is already true succeeds even
  // with a zero timeout.
  while (!condition()) {
    if (loop.now() >= giveUpAt) return false;
    loop.runFor(0.02);
  }
  return true;
}

void ChildProcess::terminate() {
  if (pid_ > 0 && !exited_) ::kill(pid_, SIGTERM);
}

SessionBus::SessionBus(const std::filesystem::path& dir)
    : output_(dir / "bus.txt"), daemon_({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, output_) {}

std::string SessionBus::address() {
  // Generous: the machine may be busy.
  auto firstLine = [&] {
    std::ifstream in(output_);
    std::string line;
    // A line counts only once a newline follows it; a partly written first line reaches end of
    // file and gives an empty string.
    return std::getline(in, line) && !in.eof() ? line : std::string();
  };
  waitFor([&] { return !firstLine().empty(); }, 30);
  return firstLine();
}

int runTool(const std::vector<std::string>& arguments) {
  pid_t child = spawnChild(arguments, {});
  int status = 0;
  // Gives -1 when the spawn fails, when waitpid fails, or when the tool is killed by a signal.
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool xClick(unsigned long window, int x, int y) {
  return runTool({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
                  "click", "1"}) == 0;
}

bool xDrag(unsigned long window, int fromX, int fromY, int toX, int toY) {
  std::vector<std::string> args{
      "xdotool",   "mousemove", "--window", std::to_string(window), std::to_string(fromX), std::to_string(fromY),
      "mousedown", "1"};
  // A few steps on the way, as a hand moves.
  for (int step = 1; step <= 4; ++step) {
    for (const auto& a :
         {std::string("mousemove"), std::string("--window"), std::to_string(window),
          std::to_string(fromX + (toX - fromX) * step / 4), std::to_string(fromY + (toY - fromY) * step / 4)}) {
      args.push_back(a);
    }
  }
  args.insert(args.end(), {"mouseup", "1"});
  return runTool(args) == 0;
}

bool xType(const std::string& text) { return runTool({"xdotool", "type", "--delay", "30", text}) == 0; }

bool xKey(const std::string& key) { return runTool({"xdotool", "key", key}) == 0; }

}  // namespace testing_support
