#include "platform/cloud/set_folder.h"

#include <algorithm>

#include "platform/base/uuid.h"

namespace cloud {

namespace fs = std::filesystem;

bool isUsableSetName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool isMachineIdentifier(const std::string& name) {
  std::optional<base::UUID> uuid = base::UUID::fromString(name);
  return uuid && uuid->UUIDString() == name;
}

MachineFolder readMachineFolder(const fs::path& folder, const std::string& machine) {
  MachineFolder out{machine, folder, {}, {}, {}, {}};
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    std::optional<SyncFileName> parsed = SyncFileName::parse(name);
    if (!parsed || !entry.is_regular_file(ec)) continue;
    out.names.push_back(name);
    switch (parsed->kind) {
      case SyncFileKind::Changes: out.changes.push_back(parsed->sequence); break;
      case SyncFileKind::Baseline: out.baselines.push_back(parsed->sequence); break;
      case SyncFileKind::State: out.states.push_back(parsed->sequence); break;
    }
  }
  for (auto* list : {&out.changes, &out.baselines, &out.states}) std::sort(list->begin(), list->end());
  return out;
}

std::vector<MachineFolder> readSetFolder(const fs::path& setFolder) {
  std::vector<MachineFolder> out;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(setFolder, ec)) {
    std::string name = entry.path().filename().string();
    if (isMachineIdentifier(name) && entry.is_directory(ec)) out.push_back(readMachineFolder(entry.path(), name));
  }
  std::sort(out.begin(), out.end(), [](const MachineFolder& a, const MachineFolder& b) { return a.machine < b.machine; });
  return out;
}

std::optional<PeerState> latestState(const MachineFolder& machine) {
  for (auto it = machine.states.rbegin(); it != machine.states.rend(); ++it) {
    std::optional<SyncFileContents> contents = readSyncFile(machine.path(SyncFileKind::State, *it), SyncFileKind::State);
    if (!contents) continue;
    std::optional<PeerState> state = decodePeerState(contents->body);
    if (state && state->machine == machine.machine) return state;
  }
  return std::nullopt;
}

std::int64_t highestClock(const MachineFolder& machine) {
  std::int64_t clock = 0;
  for (const std::string& name : machine.names) clock = std::max(clock, syncFileClock(machine.folder / name).value_or(0));
  return clock;
}

}  // namespace cloud
