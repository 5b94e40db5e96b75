// Linked into every test program labelled `web`: before its tests run, the process starts an Xvfb
// display of its own and points GTK at it. On a display shared by parallel test processes the pages'
// text selections do not hold: the engine collapses a page's selection whenever another client takes
// the X primary selection, and every test that selects text takes it. A process that cannot start its
// display fails; it never skips its tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/spawn.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

// Xvfb starts in well under a second; a loaded machine can take many times that.
constexpr auto kStartDeadline = std::chrono::seconds(60);

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An X authority file with one MIT-MAGIC-COOKIE-1 entry of the wildcard family and no display number:
// the server loads it at start, and clients match it whatever display number the server picks.
bool writeAuthority(const fs::path& file) {
  std::string cookie(16, '\0');
  std::ifstream("/dev/urandom", std::ios::binary).read(cookie.data(), static_cast<std::streamsize>(cookie.size()));
  std::string entry;
  auto number = [&](std::size_t n) {
    entry += static_cast<char>((n >> 8) & 0xff);
    entry += static_cast<char>(n & 0xff);
  };
  auto field = [&](const std::string& text) {
    number(text.size());
    entry += text;
  };
  number(0xffff);  // FamilyWild
  field("");       // address
  field("");       // display number
  field("MIT-MAGIC-COOKIE-1");
  field(cookie);
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = ::write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
  return ::close(fd) == 0 && written;
}

// Starts Xvfb, which picks a free display number itself and writes it to `numberFd`; the server gets
// SIGTERM when this process ends in any way, a crash or a timeout's kill included.
pid_t spawnServer(const fs::path& authority, const fs::path& log, int numberFd) {
  return testing_support::spawnChild({"Xvfb", "-displayfd", "3", "-auth", authority.string(), "-nolisten", "tcp",
                                      "-screen", "0", "1280x1024x24"},
                                     log, {}, numberFd);
}

// Reads the display number the server writes, or none when it exits or the deadline passes first.
std::optional<std::string> readDisplayNumber(int fd, bool& timedOut) {
  std::string text;
  auto giveUpAt = std::chrono::steady_clock::now() + kStartDeadline;
  while (text.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUpAt - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      return std::nullopt;
    }
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[32];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;  // the server exited without a display
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text.substr(0, text.find('\n'));
}

class OwnDisplay : public ::testing::Environment {
 public:
  // Once per process: a repeated run (--gtest_repeat) keeps the display GTK is connected to.
  void SetUp() override {
    if (dir_) return;
    std::string error = start();
    if (error.empty()) return;
    // After a fatal failure here gtest would mark every test skipped, and ctest would count skipped
    // tests as not run rather than failed: the program fails at once instead.
    ADD_FAILURE() << "no virtual display for the web tests: " << error;
    std::exit(EXIT_FAILURE);
  }

 private:
  // Starts the server and points this process at it; answers what went wrong, or nothing.
  std::string start() {
    dir_ = std::make_unique<testing_support::TempDir>();
    fs::path authority = dir_->path() / "Xauthority";
    fs::path log = dir_->path() / "Xvfb.log";
    if (!writeAuthority(authority)) return "cannot write " + authority.string();
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return "no pipe";
    pid_t server = spawnServer(authority, log, pipeFds[1]);
    ::close(pipeFds[1]);
    if (server < 0) {
      ::close(pipeFds[0]);
      return "cannot fork";
    }
    bool timedOut = false;
    auto number = readDisplayNumber(pipeFds[0], timedOut);
    ::close(pipeFds[0]);
    if (!number) {
      if (timedOut) ::kill(server, SIGTERM);
      int status = 0;
      ::waitpid(server, &status, 0);
      std::string why = timedOut ? "did not report a display within " + std::to_string(kStartDeadline.count()) + " s"
                        : WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "was not found"
                                                                            : "exited without a display";
      return "Xvfb (package xvfb) " + why + "; its output:\n" + fileText(log);
    }
    ::setenv("DISPLAY", (":" + *number).c_str(), 1);
    ::setenv("XAUTHORITY", authority.c_str(), 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    return "";
  }

  std::unique_ptr<testing_support::TempDir> dir_;  // the authority file and the server's log
};

[[maybe_unused]] const auto* const kOwnDisplay = ::testing::AddGlobalTestEnvironment(new OwnDisplay);

}  // namespace
