#pragma once
// Keyed archives of value objects, in our own stable format: compact JSON text
//   {"class": "<class name>", "version": 1, "values": {"<key>": <value>, ...}}
// The store keeps transformable attributes in this form, so it must stay readable across versions:
// readers ignore keys they do not know, and a missing key means "not stored".
#include <optional>
#include <string>

#include "platform/base/value.h"

namespace base {

inline constexpr std::int64_t kKeyedArchiveVersion = 1;

class KeyedArchiver {
 public:
  explicit KeyedArchiver(std::string className) : className_(std::move(className)) {}
  // A null value is left out, as an absent object is.
  void encodeObject(const Value& value, const std::string& key);
  Data encodedData() const;

 private:
  std::string className_;
  Dictionary values_;
};

class KeyedUnarchiver {
 public:
  // None when the bytes are not an archive of this format (any version).
  static std::optional<KeyedUnarchiver> unarchiverForReadingFromData(const Data& data);

  const std::string& className() const { return className_; }
  std::int64_t version() const { return version_; }
  // None when nothing was stored under the key.
  const Value* decodeObjectForKey(const std::string& key) const;
  bool containsValueForKey(const std::string& key) const { return decodeObjectForKey(key) != nullptr; }

 private:
  std::string className_;
  std::int64_t version_ = 0;
  Dictionary values_;
};

}  // namespace base
