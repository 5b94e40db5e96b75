#pragma once
// A restore replaces items of Documents through a staging folder beside Documents and a journal, so
// that a restore cut off at any moment leaves the library with its old contents or its new ones,
// never a mix: start-up reads the journal before the store opens and finishes or undoes the swap.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"

// A new folder beside Documents for the work of a backup ("Backup") or a restore ("Restore"), named
// "<kind>-<UUID>" so that start-up can remove what a run cut off left behind.
std::optional<std::filesystem::path> WPJFMMakeStagingFolder(std::string_view kind, base::Error* error);

class WPJFMRestoreStaging {
 public:
  // A new, empty staging folder; none (with the error) when it cannot be made.
  static std::optional<WPJFMRestoreStaging> create(base::Error* error);

  const std::filesystem::path& folder() const { return folder_; }
  // Where the restored items are put together: each top-level item here stands for Documents' item
  // of the same name.
  std::filesystem::path contents() const { return folder_ / "new"; }

  // Puts the staged items named `names` in place of Documents' items of the same names; a name with
  // no staged item only takes Documents' item away. Replaced items are moved aside into the staging
  // folder, so the swap needs no room, and are removed by `discard` once the swap is committed. A
  // swap that fails is undone at once. True once committed: from then on the new contents stand,
  // whatever happens to the process.
  bool swapIntoDocuments(const std::vector<std::string>& names, base::Error* error);
  // Ends the restore: the journal goes, then the staging folder with the replaced items is removed in
  // the background.
  void discard() const;

 private:
  explicit WPJFMRestoreStaging(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path folder_;
};

// At start-up, before the store opens: a swap cut off before its commit is undone, a committed one is
// finished, and staging folders left by a backup or a restore cut off earlier are removed. True when
// a committed restore was finished, so that the caller completes what follows a restore.
bool WPJFMRecoverInterruptedRestore();

// Called at every step of a swap; tests stop the process there.
void WPJFMSetRestoreStepHookForTesting(std::function<void()> hook);
