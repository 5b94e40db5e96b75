/*
 * Runs backup and restore of the data center's SQL data on a global queue. It reports start and
 * end through the caller's callbacks and calls completion on the main queue, passing the error if
 * the work failed. After a successful backup it records the archive's name, size and modification
 * time in writtenBackup. WPJFMIsBackupWrittenByThisProgram later uses that record to tell whether
 * the file in Documents is still the same one. The other functions work from the configured backup
 * file names, the first of which is the name backups are written under.
 */
#include "filelib/backup_restore_runner.h"

#include <filesystem>

#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_resources.h"
#include "platform/base/app_paths.h"
#include "platform/base/file_helpers.h"
#include "platform/base/string_format.h"
#include "platform/dispatch/queue.h"
#include "platform/dispatch/run_loop.h"
#include "toolkit/foundation/safe_path.h"

namespace fs = std::filesystem;

namespace {

// The archive the last successful backup of this process wrote, as the file then was. Main thread.
struct WrittenBackup {
  std::string name;
  std::uintmax_t size = 0;
  fs::file_time_type time;
};
// Set from the backup completion, which run calls on the main queue; read under the main-thread
// check below.
std::optional<WrittenBackup> writtenBackup;

std::optional<WrittenBackup> backupFile(const std::string& name) {
  std::error_code ec;
  const fs::path path = base::AppPaths::documents() / name;
  // A missing or unreadable file sets ec, and the function then gives no value.
  WrittenBackup file{name, fs::file_size(path, ec), {}};
  if (ec) return std::nullopt;
  file.time = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return file;
}

void run(bool isRestore, std::function<bool(base::Error*)> work, const WPJFMBackupRestoreCallbacks& callbacks,
         WPJFMBackupRestoreCompletion completion) {
  if (callbacks.backupRestoreDidStartBlock) callbacks.backupRestoreDidStartBlock(isRestore);
  // The lambda captures callbacks and completion by value, so they stay usable after the caller's
  // references are gone.
  dispatch::Queue::global(dispatch::Queue::Priority::Default).async([=, work = std::move(work)] {
    base::Error error;
    std::optional<base::Error> failure;
    // error is copied out only when work answers false. A true answer leaves failure empty.
    if (!work(&error)) failure = error;
    // The end callback runs before completion, and both run on the main queue.
    dispatch::Queue::main().async([=] {
      if (callbacks.backupRestoreDidEndBlcok) callbacks.backupRestoreDidEndBlcok(isRestore);
      if (completion) completion(failure);
    });
  });
}

}  // namespace

void WPJFMRunBackup(bool includesDocuments, const WPJFMBackupRestoreCallbacks& callbacks,
                    WPJFMBackupRestoreCompletion completion) {
  auto center = WPJFMDataCenter::sharedCenter();
  const std::string name = WPJFMBackupFileName();
  run(false, [=](base::Error* error) { return center->backupSQLDataToFilename(name, includesDocuments, error); }, callbacks,
      [name, completion = std::move(completion)](const std::optional<base::Error>& failure) {
        // The record is taken only on success, so a failed backup leaves the previous record in
        // place.
        if (!failure) writtenBackup = backupFile(name);
        if (completion) completion(failure);
      });
}

void WPJFMRunRestore(const std::string& filename, const WPJFMBackupRestoreCallbacks& callbacks,
                     WPJFMBackupRestoreCompletion completion) {
  auto center = WPJFMDataCenter::sharedCenter();
  run(true, [=](base::Error* error) { return center->restoreFromFilename(filename, error); }, callbacks, std::move(completion));
}

std::string WPJFMBackupFileName() {
  const auto& names = WPJFMConfiguration::sharedConfiguration().backupFileNames();
  // With no configured names, the backup name is empty.
  return names.empty() ? std::string() : names.front();
}

std::optional<std::string> WPJFMFirstBackupFileInDocuments() {
  std::error_code ec;
  // The first name found as a regular file wins, in configuration order. An error counts as not
  // found.
  for (const std::string& name : WPJFMConfiguration::sharedConfiguration().backupFileNames())
    if (fs::is_regular_file(base::AppPaths::documents() / name, ec)) return name;
  return std::nullopt;
}

bool WPJFMIsBackupWrittenByThisProgram(const std::string& name) {
  // writtenBackup is main-thread state, hence this check.
  dispatch::checkMainThread("the backup written last");
  std::optional<WrittenBackup> now = backupFile(name);
  // Any change in size or modification time means the file is not counted as this program's. With
  // no backup in this process, the answer is false.
  return now && writtenBackup && writtenBackup->name == name && writtenBackup->size == now->size &&
         writtenBackup->time == now->time;
}

void WPJFMDeleteBackupFiles() {
  std::error_code ec;
  // Only names that pass wpj_isSafePathComponent are removed, and removal errors are ignored.
  for (const std::string& name : WPJFMConfiguration::sharedConfiguration().backupFileNames())
    if (wpj_isSafePathComponent(name)) fs::remove(base::AppPaths::documents() / name, ec);
}

std::optional<WPJFMHelpPage> WPJFMBackupHelpPage() {
  std::optional<fs::path> page = WPJFMResourcesBundle().pathForResource("help_backup_restore", "html");
  // A missing resource or an unreadable file gives no page.
  std::optional<std::string> text = page ? base::files::readWholeTextFile(*page, base::files::kSmallFileLimit) : std::nullopt;
  if (!text) return std::nullopt;
  // The page text is a format string filled with the backup file name. The base URL is the page's
  // folder with a trailing slash, so relative links resolve inside it.
  return WPJFMHelpPage{base::stringWithFormat(*text, {base::Value(WPJFMBackupFileName())}),
                       base::URL::fileURLWithPath(page->parent_path().string() + "/")};
}
