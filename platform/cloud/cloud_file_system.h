#pragma once
// The sync container: a folder that the user's own tool (Syncthing, Nextcloud, a network share)
// keeps in step between machines. It stands in for the phone's cloud container: sync sets live in it
// as subfolders, and nothing here talks to a network.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/error.h"

namespace cloud {

inline constexpr const char* kCloudErrorDomain = "TomeletCloudErrorDomain";
enum CloudErrorCode : std::int64_t {
  kCloudContainerMissing = 1,      // the folder does not exist (a share not mounted, a path mistyped)
  kCloudContainerUnreadable = 2,   // not a folder, or no permission to read and write it
  kCloudFileSystemFailure = 3,     // a file of the sync set could not be written or removed
  kCloudStoreFailure = 4,          // the local store could not be read or written
  kCloudNotAttached = 5,           // a merge of a store that is not attached
  kCloudSetNotMounted = 6,         // the folder is there, the sync set this machine synced in is not
  kCloudPassStopped = 7,           // the program ended during the pass; the next pass goes on from there
};
base::Error cloudError(CloudErrorCode code, const std::string& description);

// Posted, with the cloud file system as object, when files from other machines arrived in a sync set.
// May be posted on any thread.
inline constexpr const char* kCloudFileSystemDidUpdateFilesNotification = "TomeletCloudFileSystemDidUpdateFilesNotification";

class CloudFileSystem {
 public:
  // $TOMELET_CLOUD_DIR when it is set, else the folder "Cloud" beside Documents. Neither is ever
  // created here: a missing container is reported, so that a share that is not mounted is never
  // replaced by a local folder.
  static std::shared_ptr<CloudFileSystem> defaultContainer();
  static std::shared_ptr<CloudFileSystem> create(std::filesystem::path root);

  const std::filesystem::path& rootPath() const { return root_; }
  // None when the container is a folder this process can read and write; else the error.
  std::optional<base::Error> checkAvailability() const;

 private:
  explicit CloudFileSystem(std::filesystem::path root) : root_(std::move(root)) {}
  std::filesystem::path root_;
};

}  // namespace cloud
