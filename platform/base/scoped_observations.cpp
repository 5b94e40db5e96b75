/*
 * Records each token it registers with its center, so the destructor can remove whatever is left;
 * remove() unregisters one token and forgets it.
 */
#include "platform/base/scoped_observations.h"

#include <algorithm>

namespace base {

ScopedObservations::~ScopedObservations() {
  std::vector<ObserverToken> tokens;
  {
    MutexLock lock(mutex_);
    tokens.swap(tokens_);
  }
  // The tokens are taken out under this lock and removed after it is released, so this lock is not
  // held while the center takes its own.
  for (const ObserverToken& token : tokens) center_.removeObserver(token);
}

ObserverToken ScopedObservations::add(std::string name, const void* object, NotificationCenter::Handler handler) {
  ObserverToken token = center_.addObserver(std::move(name), object, std::move(handler));
  MutexLock lock(mutex_);
  tokens_.push_back(token);
  return token;
}

void ScopedObservations::remove(const ObserverToken& token) {
  center_.removeObserver(token);
  MutexLock lock(mutex_);
  std::erase(tokens_, token);
}

std::vector<ObserverToken> ScopedObservations::tokens() const {
  MutexLock lock(mutex_);
  return tokens_;
}

}  // namespace base
