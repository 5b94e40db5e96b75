/*
 * Holds the process-wide table behind WPJObjectRetainer: a map from key address to typed entry,
 * guarded by one mutex. Lookups copy the entry out under the lock, so the caller's shared pointer
 * keeps the object alive even if the key is released right after.
 */
#include "toolkit/model/object_retainer.h"

#include <unordered_map>

#include "platform/base/mutex.h"

namespace {

struct Registry {
  base::Mutex mutex;
  std::unordered_map<const void*, WPJObjectRetainer::Entry> entries GUARDED_BY(mutex);
};

Registry& registry() {
  static Registry* shared = new Registry;  // never destroyed: entries may be released during exit
  return *shared;
}

}  // namespace

void WPJObjectRetainer::store(Entry entry, const void* key, const base::Object* target) {
  Registry& r = registry();
  Entry previous;  // released outside the lock: its destruction may use the registry
  {
    base::MutexLock lock(r.mutex);
    // operator[] creates an empty slot for a new key, so the swap below serves first stores and
    // replacements alike.
    Entry& slot = r.entries[key];
    previous = std::move(slot);
    slot = std::move(entry);
  }
  // The dealloc block captures only the key, so it releases whatever the key holds when the target
  // goes.
  if (target) target->performBlockOnDealloc([key] { releaseObjectForPointerKey(key); });
}

WPJObjectRetainer::Entry WPJObjectRetainer::lookup(const void* key) {
  Registry& r = registry();
  base::MutexLock lock(r.mutex);
  auto it = r.entries.find(key);
  return it == r.entries.end() ? Entry() : it->second;
}

void WPJObjectRetainer::releaseObjectForPointerKey(const void* key) {
  Registry& r = registry();
  Entry released;
  {
    base::MutexLock lock(r.mutex);
    auto it = r.entries.find(key);
    if (it == r.entries.end()) return;
    // The entry is moved out here and destroyed at function exit, after the lock is dropped, as in
    // store.
    released = std::move(it->second);
    r.entries.erase(it);
  }
}
