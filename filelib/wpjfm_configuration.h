#pragma once
// Process-wide settings of the File library, filled by the application before the library is used.
#include <memory>
#include <optional>
#include <string>
#include <vector>

class WPJFMConfiguration {
 public:
  static WPJFMConfiguration& sharedConfiguration();

  const std::string& managedObjectModelName() const { return managedObjectModelName_; }
  void setManagedObjectModelName(std::string v) { managedObjectModelName_ = std::move(v); }
  const std::string& serverTitle() const { return serverTitle_; }
  void setServerTitle(std::string v) { serverTitle_ = std::move(v); }
  // The first is written by a backup; every one is recognised for a restore.
  const std::vector<std::string>& backupFileNames() const { return backupFileNames_; }
  void setBackupFileNames(std::vector<std::string> v) { backupFileNames_ = std::move(v); }
  // Accepted extensions without the dot; empty accepts every extension.
  const std::vector<std::string>& supportedFileFormats() const { return supportedFileFormats_; }
  void setSupportedFileFormats(std::vector<std::string> v) { supportedFileFormats_ = std::move(v); }
  bool supportsCloudSync() const { return supportsCloudSync_; }
  void setSupportsCloudSync(bool v) { supportsCloudSync_ = v; }
  const std::string& ensembleIdentifier() const { return ensembleIdentifier_; }
  void setEnsembleIdentifier(std::string v) { ensembleIdentifier_ = std::move(v); }

  // False for no extension; true for any extension without a format list; otherwise whether the
  // extension is one of the formats, ignoring case.
  bool isSupportedFileFormat(const std::optional<std::string>& extension) const;

 private:
  std::string managedObjectModelName_, serverTitle_, ensembleIdentifier_;
  std::vector<std::string> backupFileNames_, supportedFileFormats_;
  bool supportsCloudSync_ = false;
};
