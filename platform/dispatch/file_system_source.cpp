/*
 * Delivers file system change notifications from one process-wide inotify instance to
 * FileSystemSource objects on their queues. Inotify maps each watch descriptor to the sources
 * sharing that watch. A detached thread polls the descriptor and, under the instance's lock, reads
 * events and signals each interested source. A source gathers event bits in pending_ and, once
 * resumed, schedules one delivery on its queue, which hands all gathered bits to the handler in a
 * single call. Wherever both locks are held, the instance's is taken before the source's.
 */
#include "platform/dispatch/file_system_source.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dispatch/internal.h"

namespace dispatch {

namespace {

// Any change to a folder's entries, such as a creation, a deletion or a rename in or out, counts
// as Write.
constexpr std::uint32_t kFolderChange = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// Translates a source's event bits into an inotify mask; sourceEvents maps back, so for example
// IN_MOVED_TO reports Write.
std::uint32_t inotifyMask(std::uint32_t events) {
  std::uint32_t mask = 0;
  if (events & FileSystemSource::Write) mask |= kFolderChange;
  if (events & FileSystemSource::Attrib) mask |= IN_ATTRIB;
  if (events & FileSystemSource::Modify) mask |= IN_MODIFY;
  if (events & FileSystemSource::CloseWrite) mask |= IN_CLOSE_WRITE;
  return mask;
}

std::uint32_t sourceEvents(std::uint32_t mask) {
  std::uint32_t events = 0;
  if (mask & kFolderChange) events |= FileSystemSource::Write;
  if (mask & IN_ATTRIB) events |= FileSystemSource::Attrib;
  if (mask & IN_MODIFY) events |= FileSystemSource::Modify;
  if (mask & IN_CLOSE_WRITE) events |= FileSystemSource::CloseWrite;
  return events;
}

}  // namespace

// The process's one inotify instance. Its lock covers reading events and handing them to their
// sources, so whoever drains the instance sees every event queued before it began.
class Inotify {
 public:
  static Inotify& shared() {
    static Inotify* instance = new Inotify;  // never destroyed: its reader thread is detached
    return *instance;
  }

  bool valid() const { return fd_ >= 0; }

  int add(FileSystemSource* source) {
    base::MutexLock lock(mutex_);
    // Or'ed into an existing watch of the same file, so other sources on it keep their events.
    int wd = ::inotify_add_watch(fd_, source->path_.c_str(), inotifyMask(source->mask_) | IN_MASK_ADD);
    if (wd < 0) return -1;
    // inotify returns the same descriptor for the same file, so several sources can share one
    // entry of watches_.
    watches_[wd].push_back(source);
    return wd;
  }

  void remove(int wd, FileSystemSource* source) {
    base::MutexLock lock(mutex_);
    auto it = watches_.find(wd);
    if (it == watches_.end()) return;  // the kernel dropped the watch already (file gone)
    // The kernel watch is removed only when its last source leaves, so other sources on the same
    // file keep getting events.
    std::erase(it->second, source);
    if (it->second.empty()) {
      ::inotify_rm_watch(fd_, wd);
      watches_.erase(it);
    }
  }

  bool drain() {
    base::MutexLock lock(mutex_);
    return readLocked();
  }

 private:
  // If inotify_init1 fails, fd_ stays negative and valid() is false. No reader thread or probe is
  // then set up, and create returns null.
  Inotify() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) return;
    // Lets other code force an immediate drain through FileSystemSource::deliverPendingEvents.
    internal::setPendingEventProbe(&FileSystemSource::deliverPendingEvents);
    std::thread([this] { readForever(); }).detach();
  }

  void readForever() {
    for (;;) {
      pollfd pfd{fd_, POLLIN, 0};
      // Blocks until events are queued. An interrupted poll is retried; any other poll error ends
      // the thread.
      if (::poll(&pfd, 1, -1) < 0 && errno != EINTR) return;
      drain();
    }
  }

  bool readLocked() REQUIRES(mutex_) {
    bool any = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      // The descriptor is non-blocking, so reading goes on until the queue is empty and read
      // fails. `any` reports whether anything was read.
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return any;
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        // Each record is the fixed header plus len bytes of name, so the next record starts that
        // many bytes further on.
        p += sizeof(inotify_event) + event->len;
        any = true;
        dispatchLocked(*event);
      }
    }
  }

  void dispatchLocked(const inotify_event& event) REQUIRES(mutex_) {
    auto it = watches_.find(event.wd);
    if (it == watches_.end()) return;
    // IN_IGNORED means the kernel has dropped the watch. Its entry goes too, which is why remove
    // tolerates a missing descriptor.
    if (event.mask & IN_IGNORED) {
      watches_.erase(it);
      return;
    }
    std::uint32_t events = sourceEvents(event.mask);
    for (FileSystemSource* source : it->second) {
      // A source is signalled only with the bits it asked for, and not at all if none of them
      // occurred.
      if (std::uint32_t wanted = events & source->mask_) source->signal(wanted);
    }
  }

  const int fd_;
  base::Mutex mutex_;
  std::unordered_map<int, std::vector<FileSystemSource*>> watches_ GUARDED_BY(mutex_);
};

FileSystemSource::FileSystemSource(std::string path, std::uint32_t events, Queue queue)
    : path_(std::move(path)), mask_(events), queue_(std::move(queue)) {}

std::shared_ptr<FileSystemSource> FileSystemSource::create(const std::string& path, std::uint32_t events,
                                                           Queue queue) {
  Inotify& inotify = Inotify::shared();
  // Null when inotify is unavailable, when no events were asked for, or when the path cannot be
  // watched.
  if (!inotify.valid() || events == 0) return nullptr;
  auto source = std::make_shared<FileSystemSource>(path, events, std::move(queue));
  const int watch = inotify.add(source.get());
  if (watch < 0) return nullptr;
  // The source is registered before watch_ is set, so it may already be signalled; such events
  // wait in pending_ until resume.
  base::MutexLock lock(source->mutex_);
  source->watch_ = watch;
  return source;
}

FileSystemSource::~FileSystemSource() {
  // remove takes the instance's lock, so destruction waits for any dispatch that is signalling
  // this source.
  if (watch_ >= 0) Inotify::shared().remove(watch_, this);
}

void FileSystemSource::setEventHandler(EventHandler handler) {
  base::MutexLock lock(mutex_);
  handler_ = std::move(handler);
}

void FileSystemSource::setCancelHandler(Task handler) {
  base::MutexLock lock(mutex_);
  cancelHandler_ = std::move(handler);
}

void FileSystemSource::resume() {
  base::MutexLock lock(mutex_);
  // Resuming works only once and is ignored after cancel. Events that arrived before it are
  // scheduled at once.
  if (resumed_ || cancelled_) return;
  resumed_ = true;
  if (pending_) scheduleLocked();
}

void FileSystemSource::cancel() {
  Task cancelHandler;
  EventHandler handler;  // released outside the lock: it may own objects that cancel sources
  int watch;
  {
    base::MutexLock lock(mutex_);
    // Only the first cancel does anything, so the cancel handler is queued at most once.
    if (cancelled_) return;
    cancelled_ = true;
    cancelHandler = std::move(cancelHandler_);
    handler = std::move(handler_);
    watch = std::exchange(watch_, -1);
  }
  // Called after the source's lock is released. signal takes the instance's lock and then the
  // source's, so holding them in the other order could deadlock.
  if (watch >= 0) Inotify::shared().remove(watch, this);
  if (cancelHandler) queue_.async(std::move(cancelHandler));
}

bool FileSystemSource::isCancelled() const {
  base::MutexLock lock(mutex_);
  return cancelled_;
}

bool FileSystemSource::deliverPendingEvents() {
  Inotify& inotify = Inotify::shared();
  // True only when events were read and dispatched. Their deliveries are then scheduled on the
  // sources' queues, not run here.
  return inotify.valid() && inotify.drain();
}

// Called with the instance's lock held, so the source cannot be destroyed meanwhile.
void FileSystemSource::signal(std::uint32_t events) {
  base::MutexLock lock(mutex_);
  if (cancelled_) return;
  pending_ |= events;
  // Bits merge while a delivery is scheduled: Modify and then Attrib before it runs reach the
  // handler as one call with both.
  if (resumed_ && !scheduled_) scheduleLocked();
}

void FileSystemSource::scheduleLocked() {
  scheduled_ = true;
  // Holds only a weak reference, so a queued delivery does not keep the source alive; after the
  // source is destroyed it does nothing.
  queue_.async([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->deliver();
  });
}

void FileSystemSource::deliver() {
  EventHandler handler;
  std::uint32_t events;
  {
    base::MutexLock lock(mutex_);
    // Cleared first, so a signal that arrives while the handler runs schedules a new delivery.
    scheduled_ = false;
    if (cancelled_) return;
    events = std::exchange(pending_, 0);
    handler = handler_;
  }
  // The handler is a copy and runs outside the lock, so it may set handlers or cancel the source.
  if (events && handler) handler(events);
}

}  // namespace dispatch
