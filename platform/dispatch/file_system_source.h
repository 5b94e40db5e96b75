#pragma once
// File-system event sources on inotify. All sources share one inotify instance (a per-source
// instance would run out at the kernel's default of 128 per user) and share its watches, counted
// by reference, when they watch the same file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/mutex.h"
#include "platform/dispatch/queue.h"

namespace dispatch {

class FileSystemSource : public std::enable_shared_from_this<FileSystemSource> {
 public:
  enum Event : std::uint32_t {
    Write = 1u << 0,       // a folder's entries changed: created, deleted, moved out or in
    Attrib = 1u << 1,      // the file's metadata changed
    Modify = 1u << 2,      // the file's contents were written
    CloseWrite = 1u << 3,  // the file was closed after writing
  };
  using EventHandler = std::function<void(std::uint32_t events)>;

  // Watches `path` for `events`, delivering on `queue`; none when the path cannot be watched.
  // The source starts suspended: set its handlers, then resume it.
  static std::shared_ptr<FileSystemSource> create(const std::string& path, std::uint32_t events, Queue queue);
  ~FileSystemSource();

  // Events that arrive before the handler runs are merged into one call with their bits or'ed.
  void setEventHandler(EventHandler handler);
  // Runs once on the queue after cancel(); the source delivers nothing afterwards.
  void setCancelHandler(Task handler);
  void resume();
  void cancel();
  bool isCancelled() const;

  const std::string& path() const { return path_; }

  // Delivers the events the kernel has already queued, without waiting; answers whether there were any.
  // The virtual-clock run loop does this before it moves time.
  static bool deliverPendingEvents();

  FileSystemSource(std::string path, std::uint32_t events, Queue queue);

 private:
  friend class Inotify;
  void signal(std::uint32_t events);
  void deliver();
  void scheduleLocked() REQUIRES(mutex_);

  const std::string path_;
  const std::uint32_t mask_;
  const Queue queue_;

  mutable base::Mutex mutex_;
  int watch_ GUARDED_BY(mutex_) = -1;
  EventHandler handler_ GUARDED_BY(mutex_);
  Task cancelHandler_ GUARDED_BY(mutex_);
  std::uint32_t pending_ GUARDED_BY(mutex_) = 0;
  bool resumed_ GUARDED_BY(mutex_) = false;
  bool scheduled_ GUARDED_BY(mutex_) = false;
  bool cancelled_ GUARDED_BY(mutex_) = false;
};

}  // namespace dispatch
