/*
 * Locates the sync container and checks it, never creating it. Failures are errors in the cloud
 * domain whose user info carries the description.
 */
#include "platform/cloud/cloud_file_system.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/base/app_paths.h"

namespace cloud {

namespace fs = std::filesystem;

base::Error cloudError(CloudErrorCode code, const std::string& description) {
  return base::Error{kCloudErrorDomain, code, {{base::kLocalizedDescriptionKey, description}}};
}

std::shared_ptr<CloudFileSystem> CloudFileSystem::defaultContainer() {
  if (const char* dir = std::getenv("TOMELET_CLOUD_DIR"); dir && *dir) return create(dir);
  return create(base::AppPaths::documents().parent_path() / "Cloud");
}

std::shared_ptr<CloudFileSystem> CloudFileSystem::create(fs::path root) {
  // The constructor is private, so std::make_shared cannot reach it and the pointer is built from
  // new.
  return std::shared_ptr<CloudFileSystem>(new CloudFileSystem(std::move(root)));
}

std::optional<base::Error> CloudFileSystem::checkAvailability() const {
  std::error_code ec;
  // The error_code overload does not throw. A path whose status cannot be read has no known type,
  // so it is reported as missing.
  fs::file_status status = fs::status(root_, ec);
  if (!fs::exists(status))
    return cloudError(kCloudContainerMissing, "The sync folder " + root_.string() + " does not exist.");
  if (!fs::is_directory(status) || ::access(root_.c_str(), R_OK | W_OK | X_OK) != 0)
    return cloudError(kCloudContainerUnreadable, "The sync folder " + root_.string() + " cannot be read and written.");
  return std::nullopt;
}

}  // namespace cloud
