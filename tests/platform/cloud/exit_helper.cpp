// Starts the program's sync pass on a machine's home and, the given milliseconds into it, ends as the
// program does once its last window has gone: main returns while the pass may still run. Prints the
// moment of that quit (CLOCK_MONOTONIC, microseconds). Arguments: home, container, milliseconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/dispatch/program_end.h"
#include "platform/dispatch/run_loop.h"
#include "tests/platform/cloud/sync_machine.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  // Held for the whole process, as the program's shared data center holds its sync set.
  static auto* machine = new std::shared_ptr<sync_testing::Machine>(sync_testing::Machine::create(argv[1], argv[2]));
  auto ensemble = (*machine)->ensemble();
  ensemble->attachPersistentStore([ensemble](std::optional<base::Error> error) {
    if (!error) ensemble->mergeWithCompletion(nullptr);
  });
  dispatch::RunLoop::main().runFor(std::atoi(argv[3]) / 1000.0);
  const auto quit = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
  std::printf("%lld\n", static_cast<long long>(quit.count()));
  std::fflush(stdout);
  dispatch::finishProgramEnd();
  return 0;
}
