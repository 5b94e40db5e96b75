// The data center's backup and restore.
#include <algorithm>
#include <set>

#include "filelib/file_manager_defaults.h"
#include "filelib/restore_journal.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/archive/gzip.h"
#include "platform/archive/serialized_file_wrapper.h"
#include "platform/archive/zip_extract.h"
#include "platform/archive/zip_writer.h"
#include "platform/base/app_paths.h"
#include "platform/base/file_helpers.h"
#include "platform/base/path.h"
#include "platform/base/strings.h"
#include "platform/base/uuid.h"
#include "platform/dispatch/queue.h"
#include "platform/store/sqlite.h"
#include "platform/store/store_check.h"
#include "toolkit/foundation/safe_path.h"

namespace fs = std::filesystem;

namespace {

bool failure(base::Error* error, const std::string& description) {
  if (error) {
    error->domain = kWPJFMBackupErrorDomain;
    error->code = 1;
    error->userInfo = {{base::kLocalizedDescriptionKey, description}};
  }
  return false;
}

std::vector<std::string> topLevelNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  return names;
}

// The store file and its companions, which the archive holds as one snapshot instead.
bool isLiveStoreFile(const fs::path& relativeToStoreFolder, const std::string& storeName) {
  const std::string name = relativeToStoreFolder.string();
  return name == storeName || name == storeName + "-wal" || name == storeName + "-shm" || name == storeName + "-journal";
}

// Extracts the backup completely into the staging folder and answers which items of Documents it
// replaces.
bool stageBackup(const fs::path& source, const WPJFMRestoreStaging& staging, const std::string& storeFolderName,
                 std::vector<std::string>& names, base::Error* error) {
  const fs::path contents = staging.contents();
  const std::string backupName = source.filename().string();
  std::error_code ec;
  if (base::lowercased(base::path::pathExtension(backupName)) == "zip") {
    if (!archive::extractZipArchive(source, contents, error)) return false;
    names = topLevelNames(contents);
  } else {
    const fs::path serialized = staging.folder() / "wrapper";
    // The decompressed form and the files written from it take the room twice.
    const std::uintmax_t available = fs::space(staging.folder(), ec).available;
    if (!archive::gunzipFile(source, serialized, ec ? 0 : available / 2, error)) return false;
    auto wrapper = archive::SerializedFileWrapper::readFromFile(serialized, error);
    if (!wrapper) return false;
    if (wrapper->preferredFilename() == storeFolderName) {
      fs::create_directory(contents / storeFolderName, ec);
      if (!wrapper->writeContentsToFolder(contents / storeFolderName, error)) return false;
      names = {storeFolderName};
    } else {
      if (!wrapper->writeContentsToFolder(contents, error)) return false;
      // It stands for the whole Documents folder: what the backup does not hold goes as well.
      std::set<std::string> all;
      for (const auto& list : {topLevelNames(contents), topLevelNames(base::AppPaths::documents())})
        all.insert(list.begin(), list.end());
      names.assign(all.begin(), all.end());
    }
    wrapper.reset();
    fs::remove(serialized, ec);
  }
  std::erase(names, backupName);  // the backup file itself stays
  return true;
}

// The library store that the swap would put in place must be a sound store of this library, checked
// before anything of Documents changes: a damaged one would leave an empty or unreadable library
// once the old store is gone. A backup without the store folder leaves the store in use as it is.
bool checkStagedStore(const WPJFMRestoreStaging& staging, const std::vector<std::string>& names,
                      const fs::path& storeFile, const store::Model& model, base::Error* error) {
  const std::string storeFolderName = storeFile.parent_path().filename().string();
  if (std::find(names.begin(), names.end(), storeFolderName) == names.end()) return true;
  const fs::path folder = staging.contents() / storeFolderName;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(folder, ec);
  if (!fs::exists(status)) return failure(error, "the backup holds no library store.");
  if (!fs::is_directory(status)) return failure(error, "the library store “" + storeFolderName + "” in the backup is not a folder.");
  std::string problem;
  if (!store::checkStoreFile(model, folder / storeFile.filename(), &problem))
    return failure(error, "the library store in the backup cannot be used: " + problem + ".");
  return true;
}

}  // namespace

bool WPJFMDataCenter::backupSQLDataToFilename(const std::string& filename, bool includesDocuments, base::Error* error) {
  const std::string failed = "The backup could not be written: ";
  if (!wpj_isSafePathComponent(filename)) return failure(error, failed + "“" + filename + "” is not a file name.");
  dispatch::Queue::main().sync([this] {
    auto context = mainManagedObjectContext();
    if (context->hasChanges()) context->save();
  });
  const fs::path documents = base::AppPaths::documents(), storeFile = storeURL_.path();
  const fs::path storeFolder = storeFile.parent_path();
  const std::string storeFolderName = storeFolder.filename().string(), storeName = storeFile.filename().string();

  base::Error reason;
  std::optional<fs::path> staging = WPJFMMakeStagingFolder("Backup", &reason);
  if (!staging) return failure(error, failed + reason.localizedDescription());
  struct RemovedAtEnd {
    fs::path folder;
    ~RemovedAtEnd() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } removed{*staging};

  const fs::path snapshot = *staging / storeName, archivePath = *staging / filename;
  std::string snapshotFailure;
  if (!store::sql::copyDatabaseSnapshot(storeFile, snapshot, &snapshotFailure))
    return failure(error, failed + "the library store cannot be copied (" + snapshotFailure + ").");
  auto writer = archive::ZipWriter::create(archivePath, &reason);
  bool written = writer != nullptr;
  if (written && includesDocuments) {
    written = writer->addContentsOfFolder(documents, "", [&](const fs::path& relative) {
      return relative == filename || (relative.parent_path() == storeFolderName && isLiveStoreFile(relative.filename(), storeName));
    }, &reason);
  } else if (written) {
    written = writer->addFolder(storeFolder, storeFolderName + "/", &reason) &&
              writer->addContentsOfFolder(storeFolder, storeFolderName + "/",
                                          [&](const fs::path& relative) { return isLiveStoreFile(relative, storeName); }, &reason);
  }
  written = written && writer->addFile(snapshot, storeFolderName + "/" + storeName, &reason) && writer->finish(&reason);
  if (!written) return failure(error, failed + reason.localizedDescription());

  std::error_code ec;
  if (!base::files::synchronizeItem(archivePath)) return failure(error, failed + "the archive cannot be saved to the disk.");
  fs::rename(archivePath, documents / filename, ec);
  if (ec) return failure(error, failed + ec.message() + ".");
  base::files::synchronizeItem(documents);
  return true;
}

bool WPJFMDataCenter::restoreFromFilename(const std::string& filename, base::Error* error) {
  const std::string failed = "Nothing was restored: ";
  const fs::path source = base::AppPaths::documents() / filename;
  std::error_code ec;
  if (!wpj_isSafePathComponent(filename) || !fs::is_regular_file(fs::symlink_status(source, ec)))
    return failure(error, failed + "there is no backup file “" + filename + "” in Documents.");
  base::Error reason;
  std::optional<WPJFMRestoreStaging> staging = WPJFMRestoreStaging::create(&reason);
  if (!staging) return failure(error, failed + reason.localizedDescription());

  // The library is closed while its files change: sync leaves, and saves fail until it is opened again.
  dispatch::Queue::main().sync([this] {
    auto context = mainManagedObjectContext();
    if (context->hasChanges()) context->save();
    detachCloudSync();
    if (context->persistentStore()) context->persistentStore()->close();
  });
  const std::string storeFolderName = fs::path(storeURL_.path()).parent_path().filename().string();
  std::vector<std::string> names;
  const bool restored = stageBackup(source, *staging, storeFolderName, names, &reason) &&
                        (!model_ || checkStagedStore(*staging, names, storeURL_.path(), *model_, &reason)) &&
                        staging->swapIntoDocuments(names, &reason);
  dispatch::Queue::main().sync([&] {
    if (restored) didFinishRestore();
    else resetMainManagedObjectContext();
    attachCloudSync();
  });
  staging->discard();
  return restored || failure(error, failed + reason.localizedDescription());
}

void WPJFMDataCenter::didFinishRestore() {
  // The restored library gets a sync set of its own, named in the configuration before sync is set
  // up for it (also when start-up finishes a restore that was cut off).
  const std::string identifier = base::UUID().UUIDString();
  WPJFileManagerDefaults().setEnsembleIdentifier(identifier);
  WPJFMConfiguration::sharedConfiguration().setEnsembleIdentifier(identifier);
  // The restored store takes a fresh identity before anything uses it: object-ID URIs carry the
  // store's UUID, and a stale one would resolve to another record of the restored library.
  resetMainManagedObjectContextForReplacedStore();
}
