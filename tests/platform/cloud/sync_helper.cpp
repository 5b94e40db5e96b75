// Runs one sync pass on a machine's home, as the program would, and stops dead (SIGKILL) the n-th
// time the pass reaches a named point. Arguments: home, container, point, n.
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/dispatch/run_loop.h"
#include "tests/platform/cloud/sync_machine.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  dispatch::RunLoop::main().useVirtualClockForTesting();
  auto machine = sync_testing::Machine::create(argv[1], argv[2]);
  static const std::string point = argv[3];
  static int left = std::atoi(argv[4]);
  machine->checkpoint = [](std::string_view reached) {
    if (reached == point && --left == 0) std::raise(SIGKILL);
  };
  return machine->pass() ? 1 : 0;
}
