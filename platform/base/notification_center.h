#pragma once
// Process-wide notifications: delivered synchronously on the posting thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/base/value.h"

namespace base {

struct Notification {
  std::string name;
  // The sender, compared by identity; null for none.
  const void* object = nullptr;
  Dictionary userInfo;
  // An optional strongly typed payload for senders whose object is more than an identity.
  std::shared_ptr<void> payload;
};

class NotificationCenter;

// Names one registered observer; hand it to removeObserver to end the observation.
class ObserverToken {
 public:
  ObserverToken() = default;
  std::uint64_t id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  friend bool operator==(const ObserverToken&, const ObserverToken&) = default;

 private:
  friend class NotificationCenter;
  explicit ObserverToken(std::uint64_t id) : id_(id) {}
  std::uint64_t id_ = 0;
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // Observes `name` (empty: every name) from `object` (null: from any sender).
  ObserverToken addObserver(std::string name, const void* object, Handler handler);
  void removeObserver(const ObserverToken& token);

  void post(const Notification& notification);
  void post(std::string name, const void* object = nullptr, Dictionary userInfo = {});

 private:
  struct Entry {
    std::uint64_t id;
    std::string name;
    const void* object;
    std::shared_ptr<Handler> handler;
  };
  Mutex mutex_;
  std::vector<Entry> entries_ GUARDED_BY(mutex_);
  std::uint64_t nextId_ GUARDED_BY(mutex_) = 1;
};

}  // namespace base
