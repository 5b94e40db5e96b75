#pragma once
// The files of a sync set. Every file is written once and never changed: to a hidden temporary name,
// flushed, then renamed into place, so that another machine's sync tool only ever copies whole files.
// A file starts with a header line that carries its length and SHA-256 checksum; one that is still
// being copied in (cut short) or damaged reads as none until it is complete.
//
// Names: "changes-<sequence>.tcs", "baseline-<sequence>.tcs", "state-<sequence>.tcs", the sequence in
// ten digits. Every other name (the sync tools' temporary and conflict files, our own temporary files)
// is not a file of the set and is ignored.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace cloud {

enum class SyncFileKind { Changes, Baseline, State };

struct SyncFileName {
  SyncFileKind kind = SyncFileKind::Changes;
  std::int64_t sequence = 0;

  std::string name() const;
  // None for any name that is not exactly one of the set's own.
  static std::optional<SyncFileName> parse(std::string_view name);
};

struct SyncFileContents {
  std::int64_t clock = 0;  // the writer's Lamport clock when it wrote the file
  std::string body;
};

// Writes `body` as the file `name` in `folder`, durably; false (and `ec`) when it could not. An
// existing file of that name is never replaced.
bool writeSyncFile(const std::filesystem::path& folder, const SyncFileName& name, std::int64_t clock,
                   std::string_view body, std::error_code& ec);
// None when the file is missing, unreadable, of another kind, cut short or fails its checksum.
std::optional<SyncFileContents> readSyncFile(const std::filesystem::path& path, SyncFileKind kind);
// The clock in the file's header alone, unchecked: a cheap upper bound of what the file holds.
std::optional<std::int64_t> syncFileClock(const std::filesystem::path& path);

// Removes the temporary files that writes cut off (a process killed) left in the folder.
void removeTemporaryFiles(const std::filesystem::path& folder);

}  // namespace cloud
