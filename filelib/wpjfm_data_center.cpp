/*
 * Owns the process's one data center, created on first use under a mutex, whose main context works
 * on the store at Documents/.wpjfilemanager/datas.sqlite. Creation registers the record classes,
 * recovers an interrupted restore, then opens the store. The main context is replaced only on the
 * main thread and swapped under its own mutex, with sync turned on when configured and not held.
 * addFileFromOutsideApp places outside files in Documents and is also called by a launch observer;
 * WPJFMMainContext and WPJFMScheduleSave are the free helpers the screens use.
 */
#include "filelib/wpjfm_data_center.h"

#include <filesystem>
#include <mutex>

#include "filelib/file_manager_defaults.h"
#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/restore_journal.h"
#include "filelib/wpjfm_file.h"
#include "platform/base/app_paths.h"
#include "platform/base/file_helpers.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/application.h"
#include "toolkit/foundation/folder_extensions.h"
#include "toolkit/foundation/safe_path.h"

namespace fs = std::filesystem;

namespace {

base::Mutex sharedMutex;
// Null until the first sharedCenter call and again after a test reset.
std::shared_ptr<WPJFMDataCenter> shared GUARDED_BY(sharedMutex);

void registerRecordClasses() {
  // Registration happens once per process, even when the center is created again after a test
  // reset.
  static std::once_flag once;
  std::call_once(once, [] {
    store::registerManagedObjectClass<WPJFMFile>(WPJFMFile::kEntityName);
    store::registerManagedObjectClass<WPJFMCollection>(WPJFMCollection::kEntityName);
  });
}

// A file the program was started to open goes into Documents; the list's reconciliation records it.
// Registered at load, for the life of the process.
[[maybe_unused]] const bool observesLaunchHandIns = [] {
  // A null object means the observer hears this notification from any sender.
  base::NotificationCenter::defaultCenter().addObserver(
      ui::UIApplicationDidFinishLaunchingNotification, nullptr, [](const base::Notification& notification) {
        auto found = notification.userInfo.find(ui::UIApplicationLaunchOptionsURLKey);
        // A missing key, or a value with no string, leaves nothing to open.
        const std::string* text = found == notification.userInfo.end() ? nullptr : found->second.string();
        if (!text) return;
        if (auto url = base::URL::URLWithString(*text); url && url->isFileURL())
          WPJFMDataCenter::addFileFromOutsideApp(*url);
      });
  return true;
}();

}  // namespace

std::shared_ptr<WPJFMDataCenter> WPJFMDataCenter::sharedCenter() {
  base::MutexLock lock(sharedMutex);
  // The first caller creates the center while holding the lock, so every caller gets the same one.
  if (!shared) shared = create();
  return shared;
}

void WPJFMDataCenter::resetSharedCenterForTesting() {
  base::MutexLock lock(sharedMutex);
  shared.reset();
}

std::shared_ptr<WPJFMDataCenter> WPJFMDataCenter::create() {
  registerRecordClasses();
  auto center = std::shared_ptr<WPJFMDataCenter>(new WPJFMDataCenter);
  base::URL folder = wpj_appDocumentURL().URLByAppendingPathComponent(".wpjfilemanager");
  center->storeURL_ = folder.URLByAppendingPathComponent("datas.sqlite");
  center->model_ = store::Model::modelNamed(WPJFMConfiguration::sharedConfiguration().managedObjectModelName());
  // A restore cut off by the end of the process is finished or undone before its store is opened.
  const bool finishedRestore = WPJFMRecoverInterruptedRestore();
  std::error_code ec;
  fs::create_directories(folder.path(), ec);  // a failure shows up as a store that cannot be opened
  // The store is opened directly only when no restore was finished.
  if (finishedRestore) center->didFinishRestore();
  else center->resetMainManagedObjectContext();
  return center;
}

std::shared_ptr<store::Context> WPJFMDataCenter::mainManagedObjectContext() const {
  base::MutexLock lock(contextMutex_);
  return context_;
}

void WPJFMDataCenter::resetMainManagedObjectContext() {
  // With no model the context is built without a store.
  replaceMainManagedObjectContext(model_ ? store::Store::open(model_, storeURL_.path()) : nullptr);
}

void WPJFMDataCenter::resetMainManagedObjectContextForReplacedStore() {
  // Opens the same path under a fresh store identifier, so sameObjectInMainContext can tell
  // objects of the old store apart.
  replaceMainManagedObjectContext(model_ ? store::Store::openWithFreshIdentifier(model_, storeURL_.path()) : nullptr);
}

void WPJFMDataCenter::replaceMainManagedObjectContext(std::shared_ptr<store::Store> opened) {
  // The context is replaced only on the main thread.
  dispatch::checkMainThread("the data center's main context");
  std::shared_ptr<store::Context> context = store::Context::create(model_, std::move(opened));
  {
    base::MutexLock lock(contextMutex_);
    // The swap leaves the old context in the local variable.
    context_.swap(context);
  }
  // The old context goes after the lock is let go: closing its store takes a while.
  context.reset();
  // Sync starts only when the configuration supports it, the user has it on, and no restore is
  // holding it.
  if (WPJFMConfiguration::sharedConfiguration().supportsCloudSync() && WPJFileManagerDefaults().iCloudSyncEnabled() &&
      !syncHeldForRestore_)
    enableSync();
}

std::shared_ptr<store::ManagedObject> WPJFMDataCenter::managedObjectForURIRepresentation(const base::URL& uri) const {
  std::shared_ptr<store::Context> context = mainManagedObjectContext();
  std::shared_ptr<store::ManagedObject> object;
  // performAndWait blocks until the lookup has run on the context, so the result is ready on
  // return.
  context->performAndWait([&] { object = context->managedObjectForURIRepresentation(uri); });
  return object;
}

std::optional<store::ObjectID> WPJFMDataCenter::managedObjectIDForURIRepresentation(const base::URL& uri) const {
  std::shared_ptr<store::Context> context = mainManagedObjectContext();
  std::optional<store::ObjectID> objectID;
  context->performAndWait([&] {
    if (auto object = context->managedObjectForURIRepresentation(uri)) objectID = object->objectID();
  });
  return objectID;
}

store::ManagedObjectPtr WPJFMDataCenter::sameObjectInMainContext(const store::ManagedObjectPtr& object,
                                                                bool& storeReplaced) const {
  // storeReplaced is true only when the object's ID names another store; null is also returned for
  // no object, no open store, an unknown ID or a deleted object.
  storeReplaced = false;
  std::shared_ptr<store::Context> context = mainManagedObjectContext();
  const std::shared_ptr<store::Store>& current = context->persistentStore();
  if (!object || !current) return nullptr;
  const store::ObjectID& objectID = object->objectID();
  if (objectID.storeIdentifier != current->identifier()) {
    storeReplaced = true;
    return nullptr;
  }
  store::ManagedObjectPtr again = context->existingObjectWithID(objectID);
  return again && !again->isDeleted() ? again : nullptr;
}

std::shared_ptr<WPJFMFile> WPJFMDataCenter::addFileWithURL(const base::URL& fileURL, const std::string& entityName,
                                                           const base::Dictionary& additionalKeyValues,
                                                           const std::shared_ptr<WPJFMCollection>& collection) {
  addSkipBackupAttributeToItemAtURL(fileURL);
  // Inserted in the main context with no save; the caller saves.
  auto file = std::dynamic_pointer_cast<WPJFMFile>(mainManagedObjectContext()->insertNewObjectForEntityForName(entityName));
  if (!file) return nullptr;
  file->setFilename(fileURL.lastPathComponent());
  file->setValuesForKeysWithDictionary(additionalKeyValues);
  // Without a collection the file stays uncollected.
  if (collection) collection->addFile(file);
  return file;
}

base::URL WPJFMDataCenter::incomingFolderURL() { return base::URL::fileURLWithPath(base::AppPaths::incoming().string()); }

std::optional<base::URL> WPJFMDataCenter::addFileFromOutsideApp(const base::URL& url) { return addFileFromOutsideApp(url, false); }

std::optional<base::URL> WPJFMDataCenter::addFileFromOutsideApp(const base::URL& url, bool removesInboxFiles) {
  const std::string name = url.lastPathComponent();
  // Only a file URL whose name passes wpj_isSafePathComponent goes further; that name becomes the
  // Documents name.
  if (!url.isFileURL() || !wpj_isSafePathComponent(name)) return std::nullopt;
  const fs::path source = url.path();
  const fs::path inbox = incomingFolderURL().path();
  std::error_code ec;
  // The folder the file came from: the incoming folder, or a folder of the file's own inside it.
  const fs::path folder = source.parent_path();
  // Example: incoming/Book/x.epub sets ownFolder and fromInbox, incoming/x.epub only fromInbox; a
  // failed comparison sets ec and counts as false.
  const bool ownFolder = fs::equivalent(folder.parent_path(), inbox, ec);
  const bool fromInbox = ownFolder || fs::equivalent(folder, inbox, ec);

  const base::URL destination = wpj_appDocumentURL().URLByAppendingPathComponent(name);
  // A name already in Documents keeps its file: the book already in the library is the one to open.
  const bool existed = fs::exists(fs::symlink_status(destination.path(), ec));
  bool placed = false;
  if (!existed) {
    if (fromInbox) {
      // Incoming files are moved; any other file is copied, leaving its source in place.
      placed = base::files::moveItemWithoutReplacing(source, destination.path(), ec);
    } else {
      fs::copy(source, destination.path(), fs::copy_options::recursive, ec);
      placed = !ec;
      if (!placed) fs::remove_all(destination.path(), ec);  // no half copy left behind
    }
  }

  if (removesInboxFiles && fromInbox) {
    // Clears the whole folder the file came from; an unreadable folder gives no entries.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      // A file that could not be placed stays; a clash's copy goes, the library has that name.
      if (!placed && !existed && fs::equivalent(entry.path(), source, ec)) continue;
      fs::remove_all(entry.path(), ec);
    }
  }
  // A file's own folder is only its wrapping: it goes once empty.
  if (ownFolder) fs::remove(folder, ec);
  // An existing name still returns the Documents path, so the caller opens the library's file.
  if (!placed && !existed) return std::nullopt;
  return destination;
}

std::shared_ptr<store::Context> WPJFMMainContext() { return WPJFMDataCenter::sharedCenter()->mainManagedObjectContext(); }

void WPJFMScheduleSave(const std::shared_ptr<store::Context>& context) {
  // The save runs later on the context's queue and only with changes; a context released by then
  // is skipped.
  context->perform([weak = std::weak_ptr(context)] {
    auto context = weak.lock();
    if (context && context->hasChanges()) context->save();
  });
}
