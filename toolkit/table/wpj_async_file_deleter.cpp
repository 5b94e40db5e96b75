/*
 * Moves an item synchronously to a fresh name in the temporary folder, then removes it on a
 * background serial queue inside an application background task, which is ended on the main queue
 * once removal finishes.
 */
#include "toolkit/table/wpj_async_file_deleter.h"

#include <memory>
#include <system_error>

#include "platform/base/app_paths.h"
#include "platform/ui/application.h"
#include "toolkit/foundation/string_extensions.h"

WPJAsyncFileDeleter& WPJAsyncFileDeleter::sharedDeleter() {
  // Never deleted, so the instance and its two queues live until the process ends.
  static auto* deleter = new WPJAsyncFileDeleter;
  return *deleter;
}

WPJAsyncFileDeleter::WPJAsyncFileDeleter()
    : renamingQueue_(dispatch::Queue::serial("WPJAsyncFileDeleter renaming")),
      deletionQueue_(dispatch::Queue::serial("WPJAsyncFileDeleter deletion", dispatch::Queue::Priority::Background)) {}

bool WPJAsyncFileDeleter::deleteFileAtURL(const base::URL& url) { return deleteFileAtPath(url.path()); }

bool WPJAsyncFileDeleter::deleteFileAtPath(const std::filesystem::path& path) {
  dispatch::checkMainThread("a file deletion was asked for");
  std::filesystem::path staged;
  bool moved = false;
  // The caller waits for the rename, so the original path is already free on return.
  renamingQueue_.sync([&] {
    std::error_code error;
    std::filesystem::path staging = base::AppPaths::temporary();
    std::filesystem::create_directories(staging, error);
    staged = staging / wpj_UUIDString();
    // A failed rename (missing item, another file system) sets the error and leaves the item where
    // it was; create_directories' error is overwritten here.
    std::filesystem::rename(path, staged, error);
    moved = !error;
  });
  if (!moved) return false;

  auto app = ui::Application::sharedApplication();
  // Shared so both the expiration handler and the removal block read the identifier assigned after
  // beginBackgroundTask returns.
  auto task = std::make_shared<ui::Application::BackgroundTaskIdentifier>(ui::Application::kInvalidBackgroundTask);
  *task = app->beginBackgroundTask("WPJAsyncFileDeleter", [task] {
    ui::Application::sharedApplication()->endBackgroundTask(*task);
  });
  deletionQueue_.async([staged, task] {
    std::error_code error;
    std::filesystem::remove_all(staged, error);
    // Runs whether or not remove_all succeeded.
    dispatch::Queue::main().async([task] { ui::Application::sharedApplication()->endBackgroundTask(*task); });
  });
  return true;
}
