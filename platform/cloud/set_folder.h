#pragma once
// The layout of one sync set: <container>/<set identifier>/<machine id>/ holds the files of one
// machine, and only that machine writes there.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/cloud/sync_file.h"
#include "platform/cloud/sync_records.h"

namespace cloud {

struct MachineFolder {
  std::string machine;
  std::filesystem::path folder;
  // Sequences of the set's own files, ascending.
  std::vector<std::int64_t> changes, baselines, states;
  // Every file name of the set's own kinds, for telling files this machine did not write.
  std::vector<std::string> names;

  std::filesystem::path path(SyncFileKind kind, std::int64_t sequence) const { return folder / SyncFileName{kind, sequence}.name(); }
};

// True for a name that can be a folder of the set: one path component, not "." or "..".
bool isUsableSetName(const std::string& name);
// True for a machine id (a UUID in its canonical form).
bool isMachineIdentifier(const std::string& name);

MachineFolder readMachineFolder(const std::filesystem::path& folder, const std::string& machine);
// Every machine folder of the set.
std::vector<MachineFolder> readSetFolder(const std::filesystem::path& setFolder);

// The marker of a set's identity in its folder: a file holding a UUID, written by the set's first
// machine. A machine that has synced in the set finds it there; one that finds the folder without it
// is looking at something else (an empty mount point where the share is not mounted).
inline constexpr const char* kSetMarkerName = "tomelet-set";
// The identity the marker holds; none when there is no marker (or it cannot be read).
std::optional<std::string> readSetIdentity(const std::filesystem::path& setFolder);
// Makes the folder and writes a new identity into it unless a marker is there already (another
// machine's that came first); answers the identity the folder holds afterwards, none on failure.
std::optional<std::string> makeSetIdentity(const std::filesystem::path& setFolder, std::error_code& ec);

// The newest complete state of a machine (an older one while the newest is still arriving).
std::optional<PeerState> latestState(const MachineFolder& machine);
// The highest clock any file of the machine claims (read from the headers only).
std::int64_t highestClock(const MachineFolder& machine);

}  // namespace cloud
