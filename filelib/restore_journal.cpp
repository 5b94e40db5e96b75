#include "filelib/restore_journal.h"

#include "platform/base/app_paths.h"
#include "platform/base/file_helpers.h"
#include "platform/base/uuid.h"
#include "platform/base/value.h"
#include "platform/dispatch/queue.h"
#include "toolkit/foundation/safe_path.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRestoreKind = "Restore";
constexpr const char* kStagingKinds[] = {"Backup-", "Restore-"};
constexpr const char* kJournalName = "Restore.journal";

std::function<void()> stepHook;

void step() {
  if (stepHook) stepHook();
}

fs::path journalPath() { return base::AppPaths::temporary() / kJournalName; }

bool isPresent(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

struct JournalItem {
  std::string name;
  bool existed = false;  // Documents held an item of that name before the swap
};

struct Journal {
  std::string staging;  // the staging folder's name, beside the journal
  bool committed = false;
  std::vector<JournalItem> items;

  bool write() const {
    base::Array list;
    for (const JournalItem& item : items) {
      base::Dictionary entry;
      entry["name"] = item.name;
      entry["existed"] = item.existed;
      list.emplace_back(std::move(entry));
    }
    base::Dictionary root;
    root["staging"] = staging;
    root["committed"] = committed;
    root["items"] = std::move(list);
    return base::files::writeFileAtomically(journalPath(), base::Value(std::move(root)).toJSON()) &&
           base::files::synchronizeItem(base::AppPaths::temporary());
  }

  // None when there is no journal or it cannot be trusted to name only staging and Documents' items.
  static std::optional<Journal> read() {
    std::optional<std::string> text = base::files::readWholeTextFile(journalPath(), base::files::kSmallFileLimit);
    std::optional<base::Value> value = text ? base::Value::fromJSON(*text) : std::nullopt;
    const base::Dictionary* root = value ? value->dictionary() : nullptr;
    if (!root) return std::nullopt;
    Journal journal;
    auto field = [&](const char* key) -> const base::Value* {
      auto it = root->find(key);
      return it == root->end() ? nullptr : &it->second;
    };
    const base::Value *staging = field("staging"), *committed = field("committed"), *items = field("items");
    if (!staging || !staging->string() || !committed || !committed->boolean() || !items || !items->array()) return std::nullopt;
    journal.staging = *staging->string();
    journal.committed = *committed->boolean();
    if (!wpj_isSafePathComponent(journal.staging) || journal.staging.rfind(std::string(kRestoreKind) + "-", 0) != 0)
      return std::nullopt;
    for (const base::Value& entry : *items->array()) {
      const base::Dictionary* item = entry.dictionary();
      if (!item || !item->count("name") || !item->count("existed")) return std::nullopt;
      const std::string* name = item->at("name").string();
      std::optional<bool> existed = item->at("existed").boolean();
      if (!name || !existed || !wpj_isSafePathComponent(*name)) return std::nullopt;
      journal.items.push_back({*name, *existed});
    }
    return journal;
  }
};

// Puts back what a swap moved, last step first; each item is either where the swap left it or back
// where it was (renames are atomic). False when an item could not be moved back.
bool rollBack(const fs::path& staging, const std::vector<JournalItem>& items) {
  const fs::path documents = base::AppPaths::documents();
  bool complete = true;
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    const fs::path inDocuments = documents / item->name, aside = staging / "old" / item->name,
                   staged = staging / "new" / item->name;
    std::error_code ec;
    if (item->existed && !isPresent(aside)) continue;  // never moved
    if (isPresent(inDocuments) && !isPresent(staged)) {   // the staged item had been put in place
      fs::create_directories(staged.parent_path(), ec);
      fs::rename(inDocuments, staged, ec);
      complete = complete && !ec;
    }
    if (item->existed) {
      fs::rename(aside, inDocuments, ec);
      complete = complete && !ec;
    }
  }
  base::files::synchronizeItem(documents);
  return complete;
}

void removeJournal() {
  std::error_code ec;
  fs::remove(journalPath(), ec);
  base::files::synchronizeItem(base::AppPaths::temporary());
}

}  // namespace

std::optional<fs::path> WPJFMMakeStagingFolder(std::string_view kind, base::Error* error) {
  const fs::path folder = base::AppPaths::temporary() / (std::string(kind) + "-" + base::UUID().UUIDString());
  std::error_code ec;
  fs::create_directories(folder.parent_path(), ec);
  if (!fs::create_directory(folder, ec)) {
    if (error) {
      error->domain = "NSPOSIXErrorDomain";
      error->code = ec.value();
      error->userInfo[base::kLocalizedDescriptionKey] = "cannot make a staging folder beside Documents: " + ec.message();
    }
    return std::nullopt;
  }
  return folder;
}

std::optional<WPJFMRestoreStaging> WPJFMRestoreStaging::create(base::Error* error) {
  std::optional<fs::path> folder = WPJFMMakeStagingFolder(kRestoreKind, error);
  if (!folder) return std::nullopt;
  WPJFMRestoreStaging staging(*folder);
  std::error_code ec;
  fs::create_directory(staging.contents(), ec);
  fs::create_directory(staging.folder() / "old", ec);
  return staging;
}

bool WPJFMRestoreStaging::swapIntoDocuments(const std::vector<std::string>& names, base::Error* error) {
  const fs::path documents = base::AppPaths::documents();
  Journal journal{folder_.filename().string(), false, {}};
  for (const std::string& name : names) journal.items.push_back({name, isPresent(documents / name)});
  auto failed = [&](const std::string& reason, bool undo) {
    if (undo && rollBack(folder_, journal.items)) removeJournal();
    if (error) {
      error->domain = "NSPOSIXErrorDomain";
      error->userInfo[base::kLocalizedDescriptionKey] = reason;
    }
    return false;
  };
  // What was staged must be on the disk before the journal says it may replace anything.
  if (!base::files::synchronizeFileSystem(folder_) || !journal.write()) return failed("cannot record the restore", false);
  step();
  for (const JournalItem& item : journal.items) {
    std::error_code ec;
    if (item.existed) {
      fs::rename(documents / item.name, folder_ / "old" / item.name, ec);
      if (ec) return failed("cannot move " + item.name + " aside: " + ec.message(), true);
      step();
    }
    if (isPresent(contents() / item.name)) {
      fs::rename(contents() / item.name, documents / item.name, ec);
      if (ec) return failed("cannot put " + item.name + " in place: " + ec.message(), true);
      step();
    }
  }
  journal.committed = true;
  if (!base::files::synchronizeItem(documents) || !journal.write()) return failed("cannot record the restore", true);
  step();
  return true;
}

void WPJFMRestoreStaging::discard() const {
  // A swap that could not be undone stays, with the items it moved aside, for start-up to undo.
  if (std::optional<Journal> journal = Journal::read(); journal && !journal->committed && journal->staging == folder_.filename())
    return;
  removeJournal();
  // Removing the replaced library takes a while and nothing waits for it; a folder left by the end
  // of the process is removed at the next start-up, as no journal names it.
  dispatch::Queue::global(dispatch::Queue::Priority::Background).async([folder = folder_] {
    std::error_code ec;
    fs::remove_all(folder, ec);
  });
}

bool WPJFMRecoverInterruptedRestore() {
  bool finished = false;
  if (std::optional<Journal> journal = Journal::read()) {
    const fs::path staging = base::AppPaths::temporary() / journal->staging;
    if (journal->committed || rollBack(staging, journal->items)) {
      finished = journal->committed;
      std::error_code ec;
      fs::remove_all(staging, ec);
      removeJournal();
    }
  }
  // Staging that no journal names is what a backup or a restore cut off before its swap left. (A
  // journal that cannot be read is left alone with every staging folder: nothing is destroyed.)
  if (!isPresent(journalPath())) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(base::AppPaths::temporary(), ec)) {
      const std::string name = entry.path().filename().string();
      for (const char* kind : kStagingKinds)
        if (name.rfind(kind, 0) == 0) fs::remove_all(entry.path(), ec);
    }
  }
  return finished;
}

void WPJFMSetRestoreStepHookForTesting(std::function<void()> hook) { stepHook = std::move(hook); }
