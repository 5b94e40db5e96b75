#pragma once
// Programs a test starts beside itself: their output goes to a file the test reads while its main
// run loop keeps turning, and they end with the test.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

class ChildProcess {
 public:
  // Starts the program (looked up in PATH) with the environment's additions; its standard output and
  // error go to `output`.
  ChildProcess(const std::vector<std::string>& arguments, const std::filesystem::path& output,
               const std::map<std::string, std::string>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int pid() const { return pid_; }
  bool hasExited();
  // Turns the main run loop until the program has exited; its exit status, or -1 when the timeout
  // passed first.
  int wait(double timeoutSeconds);
  void terminate();

 private:
  int pid_ = -1;
  int status_ = -1;
  bool exited_ = false;
};

// A session bus of the test's own (dbus-daemon), where programs of one home find each other and none
// of the desktop's services are met.
class SessionBus {
 public:
  // The daemon writes its files in `dir`.
  explicit SessionBus(const std::filesystem::path& dir);
  // The bus's address once the daemon tells it; empty when it did not start.
  std::string address();

 private:
  std::filesystem::path output_;
  ChildProcess daemon_;
};

// Turns the main run loop in short slices until the condition holds (it may watch what other
// programs do, which never wakes the loop) or the timeout passes; whether it held.
bool waitFor(const std::function<bool()>& condition, double timeoutSeconds);

// Runs a tool to its end (a few seconds at most) and answers its exit status.
int runTool(const std::vector<std::string>& arguments);

// Real input through the X server's XTEST extension (the xdotool program), at points of an X window.
bool xClick(unsigned long window, int x, int y);
bool xDrag(unsigned long window, int fromX, int fromY, int toX, int toY);
bool xType(const std::string& text);
bool xKey(const std::string& key);

}  // namespace testing_support
