#pragma once
// Notification observers that end with a member of their owner. Kept as the owner's last member, it
// is destroyed before every other member, so a handler never runs on a half-destroyed owner: a
// member that posts while it goes finds the observers gone already. (Clean-up attached to the owner
// itself runs only after all of its members are gone.)
#include <string>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/base/notification_center.h"

namespace base {

class ScopedObservations {
 public:
  explicit ScopedObservations(NotificationCenter& center = NotificationCenter::defaultCenter()) : center_(center) {}
  // Removes every observation still registered.
  ~ScopedObservations();
  ScopedObservations(const ScopedObservations&) = delete;
  ScopedObservations& operator=(const ScopedObservations&) = delete;

  // Observes `name` from `object` (null: any sender); the handler runs on the posting thread.
  ObserverToken add(std::string name, const void* object, NotificationCenter::Handler handler);
  void remove(const ObserverToken& token);
  // The observations still registered, in registration order.
  std::vector<ObserverToken> tokens() const;

 private:
  NotificationCenter& center_;
  mutable Mutex mutex_;
  std::vector<ObserverToken> tokens_ GUARDED_BY(mutex_);
};

}  // namespace base
