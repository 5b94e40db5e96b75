/*
 * Keeps blobs in a list ordered by last use, with a map from key to list position, all under one
 * mutex. Reads move the entry to the front; writes drop any old entry, then evict from the back
 * until the total fits.
 */
#include "reader/chm_asset_cache.h"

CHMAssetCache& CHMAssetCache::shared() {
  static CHMAssetCache cache;
  return cache;
}

std::optional<base::Data> CHMAssetCache::objectForKey(const std::string& key) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  entries_.splice(entries_.begin(), entries_, it->second);
  return it->second->second;
}

void CHMAssetCache::setObjectForKey(const base::Data& bytes, const std::string& key) {
  std::lock_guard<std::mutex> hold(lock_);
  if (auto it = index_.find(key); it != index_.end()) {
    total_ -= it->second->second.size();
    entries_.erase(it->second);
    index_.erase(it);
  }
  // The old entry is already gone, so an oversized write leaves the key absent.
  if (bytes.size() > byteLimit_) return;
  entries_.emplace_front(key, bytes);
  index_[key] = entries_.begin();
  total_ += bytes.size();
  while (total_ > byteLimit_) {
    auto& oldest = entries_.back();
    total_ -= oldest.second.size();
    index_.erase(oldest.first);
    entries_.pop_back();
  }
}

std::size_t CHMAssetCache::totalBytes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return total_;
}
