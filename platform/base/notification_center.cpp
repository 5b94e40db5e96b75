#include "platform/base/notification_center.h"

#include <algorithm>

namespace base {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter;  // never destroyed: observers may outlive main
  return *center;
}

ObserverToken NotificationCenter::addObserver(std::string name, const void* object, Handler handler) {
  MutexLock lock(mutex_);
  std::uint64_t id = nextId_++;
  entries_.push_back({id, std::move(name), object, std::make_shared<Handler>(std::move(handler))});
  return ObserverToken(id);
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
  if (!token) return;
  MutexLock lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.id == token.id(); });
}

void NotificationCenter::post(const Notification& notification) {
  // Handlers run outside the lock, so they may observe, remove or post themselves.
  std::vector<std::pair<std::uint64_t, std::shared_ptr<Handler>>> matching;
  {
    MutexLock lock(mutex_);
    for (const auto& e : entries_) {
      if ((e.name.empty() || e.name == notification.name) && (!e.object || e.object == notification.object))
        matching.emplace_back(e.id, e.handler);
    }
  }
  for (auto& [matchedId, handler] : matching) {
    const std::uint64_t id = matchedId;  // clang 14 cannot capture a structured binding
    {
      // An observer removed by an earlier handler of this post does not run.
      MutexLock lock(mutex_);
      if (std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; })) continue;
    }
    (*handler)(notification);
  }
}

void NotificationCenter::post(std::string name, const void* object, Dictionary userInfo) {
  post(Notification{std::move(name), object, std::move(userInfo), nullptr});
}

}  // namespace base
