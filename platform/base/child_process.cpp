/*
 * Runs a program with standard input from /dev/null and standard output on a pipe, and leaves
 * standard error as it is. The child runs in its own process group with a merged environment. The
 * parent first reads output until end of file, then waits for the exit without reaping. Once past
 * the deadline, it kills the group. Finally wait4 reaps the child and yields its status and
 * resource usage.
 */
#include "platform/base/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

extern char** environ;

namespace base {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // The wait is capped at one second so that loops recheck the clock; it is 0 once the deadline
  // has passed.
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000));
}

// The parent's variables come first and the options override them by name. Entries without "=" are
// dropped, and the map leaves the result sorted by name.
std::vector<std::string> childEnvironment(const ChildProcessOptions& options) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text(*entry);
    auto equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.environment) variables[name] = value;
  std::vector<std::string> lines;
  for (const auto& [name, value] : variables) lines.push_back(name + "=" + value);
  return lines;
}

// The pointers point into strings, which must outlive the list and stay unchanged. The list ends
// with the nullptr that exec expects.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> list;
  for (auto& s : strings) list.push_back(s.data());
  list.push_back(nullptr);
  return list;
}

// Reads the child's output until it closes it (usually by ending) or the deadline passes.
bool readOutput(int fd, Clock::time_point deadline, const ChildProcessOptions& options, std::string& output) {
  const std::size_t maxBytes = options.maxOutputBytes;
  std::size_t lineStart = 0;
  char buffer[65536];
  for (;;) {
    // Returning false here makes the caller treat the child as late and kill it.
    if (Clock::now() >= deadline) return false;
    pollfd entry{fd, POLLIN, 0};
    int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
    if (ready < 0 && errno != EINTR) return false;
    // A poll timeout or an interrupted poll loops back to the deadline check.
    if (ready <= 0) continue;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A read of 0 means every holder of the pipe's write end has closed it.
    if (n <= 0) return true;
    // Bytes past maxOutputBytes are still read, so the child never blocks on a full pipe, but they
    // are dropped. For example, with a cap of 10, 8 kept and 5 read, 2 are appended.
    output.append(buffer, std::min(static_cast<std::size_t>(n), maxBytes - std::min(maxBytes, output.size())));
    if (!options.onOutputLine) continue;
    // lineStart survives across reads, so a partial line waits for its newline. A last line
    // without a newline, or one past the cap, is never reported.
    for (std::size_t end; (end = output.find('\n', lineStart)) != std::string::npos; lineStart = end + 1)
      options.onOutputLine(std::string_view(output).substr(lineStart, end - lineStart));
  }
}

// Waits for the child to end; false when the deadline passes first.
bool awaitExit(pid_t pid, Clock::time_point deadline) {
  // A process descriptor becomes readable once the process ends, without reaping it. If pidfd_open
  // is unavailable, the loop below is used instead.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    bool ended = false;
    while (!ended && Clock::now() < deadline) {
      pollfd entry{pidfd, POLLIN, 0};
      int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
      ended = ready > 0;
      if (ready < 0 && errno != EINTR) break;
    }
    ::close(pidfd);
    return ended;
  }
  // Kernels without process descriptors: look every few milliseconds.
  while (Clock::now() < deadline) {
    siginfo_t info{};
    // WNOWAIT leaves the child waitable, so wait4 can still collect its status and usage.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

ChildProcessResult runChildProcess(const std::string& program, const ChildProcessOptions& options) {
  ChildProcessResult result;
  int pipeFds[2];
  // If the pipe cannot be made, the result is returned as default-constructed.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 clears close-on-exec on descriptor 1 only. The pipe's own descriptors were opened with
  // O_CLOEXEC and close in the child.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  // Nothing of ours (the store, sockets, other books) leaks into the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // An empty mask and default handlers for every signal keep the parent's blocked or ignored
  // signals from carrying into the child.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // Process group 0 makes the child the leader of a new group whose id is its pid, so kill(-pid)
  // also reaches its descendants.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> argumentStrings{program};
  argumentStrings.insert(argumentStrings.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environmentStrings = childEnvironment(options);
  std::vector<char*> argv = pointers(argumentStrings), envp = pointers(environmentStrings);
  pid_t pid = -1;
  int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return result;
  }

  // For example, a wallSeconds of 2.5 gives a deadline 2.5 s after this moment, shared by the
  // reading and the waiting.
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.wallSeconds));
  // The wait for exit starts only after output ends. A child that closes its output but keeps
  // running is waited on until the deadline.
  bool inTime = readOutput(pipeFds[0], deadline, options, result.output) && awaitExit(pid, deadline);
  ::close(pipeFds[0]);
  if (!inTime) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  rusage usage{};
  // The child is reaped in every case, including after a kill, so no zombie remains. Interrupted
  // waits are retried.
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // CPU time is user time plus system time, with microseconds added as fractions of a second.
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // On Linux, ru_maxrss is in kilobytes, so it is scaled to bytes.
  result.maxResidentBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
  if (!inTime) {
    result.ending = ChildProcessResult::Ending::TimedOut;
  } else if (WIFEXITED(status)) {
    result.ending = ChildProcessResult::Ending::Exited;
    result.exitCode = WEXITSTATUS(status);
  } else {
    result.ending = ChildProcessResult::Ending::Signalled;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return result;
}

}  // namespace base
