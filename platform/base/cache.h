#pragma once
// A thread-safe cache of values by key, bounded by a total cost (what "cost" counts is the caller's:
// bytes, items). When a new entry takes the total past the limit, the entries used longest ago go.
// Values are handed out as copies, so no caller ever holds an entry that another thread removes.
#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/base/mutex.h"

namespace base {

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class Cache {
 public:
  explicit Cache(std::size_t totalCostLimit) : totalCostLimit_(totalCostLimit) {}
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  std::optional<Value> objectForKey(const Key& key) {
    MutexLock hold(lock_);
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->value;
  }

  // Replaces an entry of the same key. An entry that costs more than the whole limit is not kept.
  void setObjectForKey(Value value, const Key& key, std::size_t cost) {
    MutexLock hold(lock_);
    removeLocked(key);
    if (cost > totalCostLimit_) return;
    entries_.push_front(Entry{key, std::move(value), cost});
    index_.emplace(key, entries_.begin());
    totalCost_ += cost;
    while (totalCost_ > totalCostLimit_) {
      const Entry& oldest = entries_.back();
      totalCost_ -= oldest.cost;
      index_.erase(oldest.key);
      entries_.pop_back();
    }
  }

  void removeObjectForKey(const Key& key) {
    MutexLock hold(lock_);
    removeLocked(key);
  }

  void removeAllObjects() {
    MutexLock hold(lock_);
    index_.clear();
    entries_.clear();
    totalCost_ = 0;
  }

  std::size_t totalCost() const {
    MutexLock hold(lock_);
    return totalCost_;
  }

 private:
  struct Entry {
    Key key;
    Value value;
    std::size_t cost;
  };

  void removeLocked(const Key& key) REQUIRES(lock_) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    totalCost_ -= it->second->cost;
    entries_.erase(it->second);
    index_.erase(it);
  }

  mutable Mutex lock_;
  const std::size_t totalCostLimit_;
  std::size_t totalCost_ GUARDED_BY(lock_) = 0;
  std::list<Entry> entries_ GUARDED_BY(lock_);  // the most recently used first
  std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_ GUARDED_BY(lock_);
};

}  // namespace base
