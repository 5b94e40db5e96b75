#pragma once
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/run_loop.h"
#include "tests/platform/cloud/sync_machine.h"
#include "tests/support/temp_home.h"

namespace sync_testing {

// Machines sharing one container folder, on the virtual clock.
struct SharedContainer {
  explicit SharedContainer(testing_support::TempDir::Storage storage = testing_support::TempDir::Storage::Scratch) : dir(storage) {
    dispatch::RunLoop::main().useVirtualClockForTesting();
    std::filesystem::create_directories(container());
  }
  std::filesystem::path container() const { return dir.path() / "Cloud"; }
  std::filesystem::path setFolder() const { return container() / "Library"; }
  std::shared_ptr<Machine> machine(const std::string& name) { return Machine::create(dir.path() / name, container()); }

  testing_support::TempDir dir;
};

// Passes on every machine, in the order given, until all hold the same records (at most `rounds`
// rounds); answers whether they did.
inline bool converge(const std::vector<std::shared_ptr<Machine>>& machines, int rounds = 6, bool machineKeys = true) {
  for (int round = 0; round < rounds; ++round) {
    for (const auto& m : machines)
      if (m->pass()) return false;
    bool same = true;
    for (const auto& m : machines) same = same && m->contents(machineKeys) == machines.front()->contents(machineKeys);
    if (same) return true;
  }
  return false;
}

// The lines in which the machines' records differ, for a failure message.
inline std::string differences(const std::vector<std::shared_ptr<Machine>>& machines, bool machineKeys = true) {
  std::string out;
  std::vector<std::vector<std::string>> all;
  for (const auto& m : machines) all.push_back(m->contents(machineKeys));
  for (std::size_t i = 0; i < all.size(); ++i)
    for (const std::string& line : all[i])
      for (std::size_t j = 0; j < all.size(); ++j)
        if (std::find(all[j].begin(), all[j].end(), line) == all[j].end())
          out += "only on " + machines[i]->home().filename().string() + " (not on " + machines[j]->home().filename().string() +
                 "): " + line + "\n";
  return out;
}

}  // namespace sync_testing
