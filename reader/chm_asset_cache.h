#pragma once
// The process's cache of bytes served under "devided-assets", keyed by the request URL's absolute
// string. Bounded: the entries used longest ago go once the total passes the limit. Thread-safe.
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/base/value.h"

class CHMAssetCache {
 public:
  static constexpr std::size_t kDefaultByteLimit = 32u << 20;

  static CHMAssetCache& shared();
  explicit CHMAssetCache(std::size_t byteLimit = kDefaultByteLimit) : byteLimit_(byteLimit) {}

  std::optional<base::Data> objectForKey(const std::string& key);
  // An entry larger than the whole limit is not kept.
  void setObjectForKey(const base::Data& bytes, const std::string& key);
  std::size_t totalBytes() const;

 private:
  using Entry = std::pair<std::string, base::Data>;
  mutable std::mutex lock_;
  std::size_t byteLimit_;
  std::size_t total_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};
