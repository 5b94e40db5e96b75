/*
 * Reads a set folder's layout from disk: readSetFolder keeps subfolders whose names are machine
 * identifiers, and readMachineFolder sorts each one's recognised file names into ascending change,
 * baseline and state sequences. latestState and highestClock then read files through that listing.
 * makeSetIdentity creates the set's marker without overwriting one that another machine already
 * wrote, and returns whichever marker is on disk.
 */
#include "platform/cloud/set_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "platform/base/file_helpers.h"
#include "platform/base/uuid.h"

namespace cloud {

namespace fs = std::filesystem;

bool isUsableSetName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Only names that UUIDString prints back unchanged count, so other spellings of the same UUID are
// rejected.
bool isMachineIdentifier(const std::string& name) {
  std::optional<base::UUID> uuid = base::UUID::fromString(name);
  return uuid && uuid->UUIDString() == name;
}

MachineFolder readMachineFolder(const fs::path& folder, const std::string& machine) {
  MachineFolder out{machine, folder, {}, {}, {}, {}};
  std::error_code ec;
  // With the error code, an unreadable folder gives an empty listing rather than throwing.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    std::optional<SyncFileName> parsed = SyncFileName::parse(name);
    if (!parsed || !entry.is_regular_file(ec)) continue;
    // All names are kept so that highestClock can read every file.
    out.names.push_back(name);
    switch (parsed->kind) {
      case SyncFileKind::Changes: out.changes.push_back(parsed->sequence); break;
      case SyncFileKind::Baseline: out.baselines.push_back(parsed->sequence); break;
      case SyncFileKind::State: out.states.push_back(parsed->sequence); break;
    }
  }
  // Ascending order lets latestState walk from the newest state back.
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

std::optional<std::string> readSetIdentity(const fs::path& setFolder) {
  std::optional<std::string> text = base::files::readWholeTextFile(setFolder / kSetMarkerName, 1024);
  if (!text) return std::nullopt;
  // Only the first line counts; text without a newline is taken whole.
  std::string identity = text->substr(0, text->find('\n'));
  if (!isMachineIdentifier(identity)) return std::nullopt;  // a marker cut short is none yet
  return identity;
}

std::optional<std::string> makeSetIdentity(const fs::path& setFolder, std::error_code& ec) {
  // A readable marker always wins; a new identity is written only when none is there.
  if (std::optional<std::string> identity = readSetIdentity(setFolder)) return identity;
  fs::create_directories(setFolder, ec);
  if (ec) return std::nullopt;
  const std::string text = base::UUID().UUIDString() + "\n";
  std::random_device random;
  // The random suffix and O_EXCL keep two writers from sharing one temporary file.
  const fs::path temporary = setFolder / ("." + std::string(kSetMarkerName) + "." + std::to_string(random()) + ".tmp"),
                 marker = setFolder / kSetMarkerName;
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    ec = std::error_code(errno, std::generic_category());
    return std::nullopt;
  }
  // The contents are flushed before the marker name can point to them.
  bool written = base::files::writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // Never over another machine's marker: linking fails when one is there. Where the file system has
  // no links, renaming after a look is the nearest.
  if (written && ::link(temporary.c_str(), marker.c_str()) != 0 && errno != EEXIST) {
    std::error_code exists;
    // Success also when a marker already exists, since that one is kept.
    written = fs::exists(marker, exists) || ::rename(temporary.c_str(), marker.c_str()) == 0;
  }
  ::unlink(temporary.c_str());
  base::files::synchronizeItem(setFolder);
  if (!written) ec = std::error_code(errno, std::generic_category());
  // Reading back returns the marker that won, possibly another machine's, even when `ec` was set.
  return readSetIdentity(setFolder);
}

std::optional<PeerState> latestState(const MachineFolder& machine) {
  for (auto it = machine.states.rbegin(); it != machine.states.rend(); ++it) {
    std::optional<SyncFileContents> contents = readSyncFile(machine.path(SyncFileKind::State, *it), SyncFileKind::State);
    if (!contents) continue;
    std::optional<PeerState> state = decodePeerState(contents->body);
    // A state file naming another machine, such as one copied in, is skipped for an older one.
    if (state && state->machine == machine.machine) return state;
  }
  return std::nullopt;
}

std::int64_t highestClock(const MachineFolder& machine) {
  std::int64_t clock = 0;
  // Files without a readable clock count as 0, so an empty folder gives 0.
  for (const std::string& name : machine.names) clock = std::max(clock, syncFileClock(machine.folder / name).value_or(0));
  return clock;
}

}  // namespace cloud
