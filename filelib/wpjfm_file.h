#pragma once
// The File library's record of one document file in Documents.
#include <memory>
#include <optional>
#include <string>

#include "filelib/wpj_ensemble_global_identifier.h"
#include "platform/base/url.h"
#include "platform/store/managed_object.h"

class WPJFMCollection;

class WPJFMFile : public store::ManagedObject, public WPJEnsembleGlobalIdentifier {
 public:
  static constexpr const char* kEntityName = "WPJFMFile";

  // The last record of `entityName` (the receiving class's entity) named `filename` in the main context;
  // none when there is none or the fetch fails.
  static std::shared_ptr<WPJFMFile> fileByFilename(const std::string& filename, const std::string& entityName = kEntityName);
  static bool fileExistsWithFilename(const std::string& filename, const std::string& entityName = kEntityName);
  // The record of the current main context that stands for `record`, a record handed out before the
  // main context was replaced: the same record while the store stays the one in use; after the store
  // was replaced (a restore), the record of its entity with the same file name, and only when it also
  // has the same uid (another document may have taken the name). None when there is no such record.
  static std::shared_ptr<WPJFMFile> fileInMainContext(const std::shared_ptr<WPJFMFile>& record);

  std::optional<std::string> filename() const { return stringForKey("filename"); }
  void setFilename(const std::optional<std::string>& v) { setValueForKey("filename", v ? base::Value(*v) : base::Value()); }
  std::optional<std::string> title() const { return stringForKey("title"); }
  void setTitle(const std::optional<std::string>& v) { setValueForKey("title", v ? base::Value(*v) : base::Value()); }
  std::optional<std::string> uid() const { return stringForKey("uid"); }
  void setUid(const std::optional<std::string>& v) { setValueForKey("uid", v ? base::Value(*v) : base::Value()); }
  std::optional<base::Data> imageData() const { return dataForKey("imageData"); }
  std::optional<std::string> sectionName() const { return stringForKey("sectionName"); }
  std::optional<std::string> sectionNameForFilename() const { return stringForKey("sectionNameForFilename"); }
  std::shared_ptr<WPJFMCollection> collection() const;
  void setCollection(const std::shared_ptr<WPJFMCollection>& collection);

  // Documents plus `filename`; none when the name is not one safe path component, so that a record
  // can never name a file outside Documents.
  std::optional<base::URL> fileURL() const;
  // No item at fileURL (also when there is no file URL).
  bool isAbsent() const;

  // The document's picture as PNG bytes (image decoding belongs to the interface layer); setting
  // stores the bytes as imageData, none clears it.
  virtual std::optional<base::Data> image() const { return imageData(); }
  virtual void setImage(const std::optional<base::Data>& png);

  std::string globalIdentifier() const override { return uid().value_or(""); }
  std::string journalIdentifier() const override { return globalIdentifier(); }

  // The record was deleted by a change from another machine (this is a detached view of it): what
  // belongs to it on disk goes as for a local deletion, except that the document file is moved to the
  // desktop's trash, never removed, so that no change from elsewhere can destroy a file (and, being
  // out of Documents, it does not bring the record back). A file that cannot be trashed stays.
  void removeFilesOfRemotelyDeletedRecord();

 protected:
  // Keeps the derived section names in step with title and filename.
  void didChangeValueForKey(const std::string& key) override;
  // A deleted record's files go once its deletion is saved (a failed save removes nothing).
  void didSave() override;
  // Removes what belongs to the deleted record on disk: its document file.
  virtual void removeFilesOfDeletedRecord();

 private:
  bool trashesDocument_ = false;
};
