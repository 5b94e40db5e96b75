#pragma once
// The library screen's side of backup and restore, without its alerts: the screen's start callback
// on the main thread, the data center's work on the default-priority global queue, then on the main
// thread the end callback and the outcome for the result alert. The callbacks take true for a
// restore; the library screen pauses its Documents watcher and the application covers the window
// between the two.
#include <functional>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/base/url.h"

using WPJFMBackupRestoreBlock = std::function<void(bool isRestore)>;
// None on success; otherwise the failure, whose description the alert shows.
using WPJFMBackupRestoreCompletion = std::function<void(const std::optional<base::Error>& failure)>;

struct WPJFMBackupRestoreCallbacks {
  WPJFMBackupRestoreBlock backupRestoreDidStartBlock;
  WPJFMBackupRestoreBlock backupRestoreDidEndBlcok;
};

// Main thread. Backs up into the first configured backup name: the whole Documents folder or the store alone.
void WPJFMRunBackup(bool includesDocuments, const WPJFMBackupRestoreCallbacks& callbacks,
                    WPJFMBackupRestoreCompletion completion);
// Main thread. Restores from Documents/<filename>; the data center's new main context is in place when
// the end callback runs, so the screen fetches again.
void WPJFMRunRestore(const std::string& filename, const WPJFMBackupRestoreCallbacks& callbacks,
                     WPJFMBackupRestoreCompletion completion);

// The name a backup writes: the first configured backup name (empty when none is configured).
std::string WPJFMBackupFileName();
// The first configured backup name present in Documents (what the "Restore" entry restores from).
std::optional<std::string> WPJFMFirstBackupFileInDocuments();
// Whether Documents/<name> is still the archive that a backup of this process wrote: no reason to
// offer a restore from it. Main thread.
bool WPJFMIsBackupWrittenByThisProgram(const std::string& name);
// Removes Documents/<name> for every configured backup name, ignoring failures ("Delete Backup").
void WPJFMDeleteBackupFiles();

// The help page on backup and restore, filled with the first backup name, and the folder it lies in
// (the base URL for its images); none when the page is missing from the resources.
struct WPJFMHelpPage {
  std::string HTML;
  base::URL baseURL;
};
std::optional<WPJFMHelpPage> WPJFMBackupHelpPage();
