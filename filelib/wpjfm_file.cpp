/*
 * Implements the document record. It looks records up by file name in the main context, derives
 * the document's place in Documents from its file name, keeps the collation section names in step
 * with title and file name, and removes the document's file once a deletion of its record has been
 * saved.
 */
#include "filelib/wpjfm_file.h"

#include <filesystem>

#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/base/file_helpers.h"
#include "toolkit/foundation/collation.h"
#include "toolkit/foundation/folder_extensions.h"
#include "toolkit/foundation/safe_path.h"

namespace {

store::FetchRequest byFilename(const std::string& filename, const std::string& entityName) {
  auto request = store::FetchRequest::fetchRequestWithEntityName(entityName);
  request.predicate = store::Predicate::predicateWithFormat("filename = %@", {filename});
  // A limit of 1 makes the lookups return at most one record.
  request.fetchLimit = 1;
  return request;
}

}  // namespace

std::shared_ptr<WPJFMFile> WPJFMFile::fileByFilename(const std::string& filename, const std::string& entityName) {
  auto context = WPJFMDataCenter::sharedCenter()->mainManagedObjectContext();
  auto found = context->executeFetchRequest(byFilename(filename, entityName));
  return found.empty() ? nullptr : std::dynamic_pointer_cast<WPJFMFile>(found.back());
}

bool WPJFMFile::fileExistsWithFilename(const std::string& filename, const std::string& entityName) {
  auto context = WPJFMDataCenter::sharedCenter()->mainManagedObjectContext();
  std::optional<std::size_t> count = context->countForFetchRequest(byFilename(filename, entityName));
  // A failed count counts as no record.
  return count && *count != 0;
}

std::shared_ptr<WPJFMFile> WPJFMFile::fileInMainContext(const std::shared_ptr<WPJFMFile>& record) {
  bool storeReplaced = false;
  auto same = std::dynamic_pointer_cast<WPJFMFile>(WPJFMDataCenter::sharedCenter()->sameObjectInMainContext(record, storeReplaced));
  // When the store was replaced, the old object cannot be mapped. The record is then looked up by
  // file name and accepted only if its uid matches too.
  if (!storeReplaced) return same;
  std::optional<std::string> filename = record->filename();
  std::shared_ptr<WPJFMFile> found = filename ? fileByFilename(*filename, record->entity().name()) : nullptr;
  return found && found->uid() == record->uid() ? found : nullptr;
}

std::shared_ptr<WPJFMCollection> WPJFMFile::collection() const {
  return std::dynamic_pointer_cast<WPJFMCollection>(objectForKey("collection"));
}

void WPJFMFile::setCollection(const std::shared_ptr<WPJFMCollection>& collection) { setObjectForKey("collection", collection); }

std::optional<base::URL> WPJFMFile::fileURL() const {
  std::optional<std::string> name = filename();
  // An unsafe file name gives no URL, so the document counts as absent and no file is removed for
  // it.
  if (!name || !wpj_isSafePathComponent(*name)) return std::nullopt;
  return wpj_appDocumentURL().URLByAppendingPathComponent(*name);
}

bool WPJFMFile::isAbsent() const {
  std::optional<base::URL> url = fileURL();
  std::error_code ec;
  return !url || !std::filesystem::exists(std::filesystem::symlink_status(url->path(), ec));
}

void WPJFMFile::setImage(const std::optional<base::Data>& png) {
  setValueForKey("imageData", png ? base::Value(*png) : base::Value());
}

void WPJFMFile::didChangeValueForKey(const std::string& key) {
  // Every change of title or file name recomputes the matching collation section name.
  if (key == "title") setPrimitiveValueForKey("sectionName", wpj_collationTitle(title().value_or("")));
  else if (key == "filename") setPrimitiveValueForKey("sectionNameForFilename", wpj_collationTitle(filename().value_or("")));
}

void WPJFMFile::didSave() {
  // Files go only once the deletion is saved, not when deleteObject runs, so an unsaved deletion
  // leaves the file in place.
  if (isDeleted()) removeFilesOfDeletedRecord();
}

void WPJFMFile::removeFilesOfRemotelyDeletedRecord() {
  // A remote deletion moves the document to the trash instead of removing it.
  trashesDocument_ = true;
  removeFilesOfDeletedRecord();
}

void WPJFMFile::removeFilesOfDeletedRecord() {
  if (std::optional<base::URL> url = fileURL()) {
    std::error_code ec;
    if (trashesDocument_) base::files::moveItemToTrash(url->path());
    else std::filesystem::remove_all(url->path(), ec);  // errors ignored: the record is gone either way
  }
}
