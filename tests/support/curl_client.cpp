/*
 * Runs curl as a child process whose body, headers and HTTP code land in files of a temporary
 * folder, read back once it ends. The constructor spawns curl and starts a thread that blocks in
 * waitpid, sets the shared exited flag and posts an empty block to wake the main run loop. wait
 * turns that loop until the flag is set, so the main thread stays free to answer; kill and the
 * destructor join the thread before the state is freed.
 */
#include "tests/support/curl_client.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "platform/base/file_helpers.h"
#include "platform/base/strings.h"
#include "platform/dispatch/run_loop.h"
#include "tests/support/temp_home.h"

extern char** environ;

namespace testing_support {

namespace {

std::string readFile(const std::filesystem::path& path) {
  // When the read gives no value the result is an empty string.
  return base::files::readWholeTextFile(path, std::uintmax_t(1) << 31).value_or("");
}

}  // namespace

struct CurlProcess::State {
  TempDir dir;
  pid_t pid = -1;
  std::atomic<bool> exited{false};
  int waitStatus = 0;
  std::thread waiter;
};

std::string CurlResult::header(const std::string& name) const {
  std::istringstream lines(headers);
  std::string line;
  while (std::getline(lines, line)) {
    auto colon = line.find(':');
    // Lines without a colon, such as the status line, are skipped, and the first matching header
    // wins.
    if (colon == std::string::npos || !base::equalsIgnoringCase(line.substr(0, colon), name)) continue;
    // Leading spaces and trailing CR, LF and spaces are dropped: "Content-Type:  text/html\r"
    // gives "text/html".
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return value;
  }
  return {};
}

CurlProcess::CurlProcess(const std::vector<std::string>& arguments) : state_(new State) {
  std::vector<std::string> all{"curl", "-s", "-S", "--max-time", "600", "-o", (state_->dir.path() / "body").string(),
                               "-D", (state_->dir.path() / "headers").string(), "-w", "%{http_code}"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output, where -w writes the HTTP code, goes to the status file; standard error stays
  // the test's, so the messages -S asks for show in its log.
  posix_spawn_file_actions_addopen(&actions, 1, (state_->dir.path() / "status").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int error = posix_spawnp(&state_->pid, "curl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ADD_FAILURE() << "cannot run curl (package curl)";
    // Marked exited so wait returns at once and the destructor neither kills nor joins.
    state_->exited = true;
    return;
  }
  // The thread keeps a raw pointer; the destructor joins it before deleting the state.
  State* state = state_;
  state_->waiter = std::thread([state] {
    ::waitpid(state->pid, &state->waitStatus, 0);
    state->exited = true;
    dispatch::RunLoop::main().post([] {});  // wakes a loop waiting for this
  });
}

CurlProcess::~CurlProcess() {
  if (!state_->exited) kill();
  if (state_->waiter.joinable()) state_->waiter.join();
  delete state_;
}

bool CurlProcess::hasExited() const { return state_->exited; }

void CurlProcess::kill() {
  if (state_->pid > 0 && !state_->exited) ::kill(state_->pid, SIGKILL);
  if (state_->waiter.joinable()) state_->waiter.join();
}

CurlResult CurlProcess::wait(double timeoutSeconds) {
  bool done = dispatch::RunLoop::main().runUntil([&] { return state_->exited.load(); }, timeoutSeconds);
  EXPECT_TRUE(done) << "curl did not finish within " << timeoutSeconds << " s";
  if (!done) kill();
  if (state_->waiter.joinable()) state_->waiter.join();
  CurlResult result;
  // A curl ended by a signal, kill's SIGKILL included, has no exit code and gives -1.
  result.exitCode = WIFEXITED(state_->waitStatus) ? WEXITSTATUS(state_->waitStatus) : -1;
  // curl writes "000" when no response came, which atoi turns into 0.
  result.status = std::atoi(readFile(state_->dir.path() / "status").c_str());
  result.headers = readFile(state_->dir.path() / "headers");
  result.body = readFile(state_->dir.path() / "body");
  return result;
}

CurlResult curl(const std::vector<std::string>& arguments, double timeoutSeconds) {
  return CurlProcess(arguments).wait(timeoutSeconds);
}

}  // namespace testing_support
