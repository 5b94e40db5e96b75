#pragma once
// Running a helper program to its end: started with posix_spawn (never fork without exec, which is
// unsafe in a threaded program), in its own process group, with no descriptor of ours but a pipe for
// its standard output, and killed when it outlives a deadline.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

struct ChildProcessOptions {
  std::vector<std::string> arguments;  // after the program's own name
  // Variables set in the child on top of this process's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  double wallSeconds = 60;  // the child and its group are killed after this long
  std::size_t maxOutputBytes = 1 << 20;  // standard output beyond this is read and dropped
  // Called on the waiting thread with each whole line of standard output (without its "\n") as soon
  // as it has been read, while the child goes on.
  std::function<void(std::string_view line)> onOutputLine;
};

struct ChildProcessResult {
  enum class Ending { Exited, Signalled, TimedOut, NotStarted };
  Ending ending = Ending::NotStarted;
  int exitCode = -1;  // Exited
  int signal = 0;     // Signalled (a timed-out child is killed with SIGKILL)
  std::string output;
  double cpuSeconds = 0;                 // user and system time the child used
  std::uint64_t maxResidentBytes = 0;    // its peak resident memory
};

// Blocks the calling thread until the child has ended or been killed.
ChildProcessResult runChildProcess(const std::string& program, const ChildProcessOptions& options);

}  // namespace base
