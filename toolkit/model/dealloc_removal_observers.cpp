#include "toolkit/model/dealloc_removal_observers.h"

#include <algorithm>
#include <mutex>

#include "toolkit/model/object_retainer.h"

namespace {

struct ObserverList {
  std::mutex mutex;
  std::vector<base::ObserverToken> tokens;
};

std::mutex creationMutex;

// The owner's list, kept in the registry under the owner's address and created on first use
// together with the clean-up that empties it when the owner goes.
std::shared_ptr<ObserverList> observerList(const base::Object& owner, bool create) {
  const void* key = &owner;
  std::lock_guard lock(creationMutex);
  if (auto list = WPJObjectRetainer::objectForPointerKey<ObserverList>(key)) return list;
  if (!create) return nullptr;
  auto list = std::make_shared<ObserverList>();
  WPJObjectRetainer::retainObjectForPointerKey(list, key);
  owner.performBlockOnDealloc([list, key] {
    std::vector<base::ObserverToken> tokens;
    {
      std::lock_guard listLock(list->mutex);
      tokens.swap(list->tokens);
    }
    for (const auto& token : tokens) base::NotificationCenter::defaultCenter().removeObserver(token);
    WPJObjectRetainer::releaseObjectForPointerKey(key);
  });
  return list;
}

}  // namespace

base::ObserverToken addDeallocRemovalObserverForName(const base::Object& owner, std::string name,
                                                     base::NotificationCenter::Handler handler) {
  auto list = observerList(owner, true);
  auto token = base::NotificationCenter::defaultCenter().addObserver(std::move(name), nullptr, std::move(handler));
  std::lock_guard lock(list->mutex);
  list->tokens.push_back(token);
  return token;
}

void removeDeallocRemovalObserver(const base::Object& owner, const base::ObserverToken& token) {
  base::NotificationCenter::defaultCenter().removeObserver(token);
  if (auto list = observerList(owner, false)) {
    std::lock_guard lock(list->mutex);
    std::erase(list->tokens, token);
  }
}

std::vector<base::ObserverToken> wpj_deallocRemovalObservers(const base::Object& owner) {
  auto list = observerList(owner, true);
  std::lock_guard lock(list->mutex);
  return list->tokens;
}
