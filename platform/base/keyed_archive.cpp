/*
 * Writes and reads the archive format. The archiver gathers non-null values by key and emits them,
 * with class name and version, as JSON bytes. The unarchiver parses such bytes, requires all three
 * members with the right types, and hands values out by key.
 */
#include "platform/base/keyed_archive.h"

namespace base {

void KeyedArchiver::encodeObject(const Value& value, const std::string& key) {
  if (value.isNull()) {
    // A null value also removes one encoded earlier under the same key.
    values_.erase(key);
    return;
  }
  // A later value under a key replaces the earlier one.
  values_[key] = value;
}

Data KeyedArchiver::encodedData() const {
  Value archive(Dictionary{
      {"class", Value(className_)}, {"version", Value(kKeyedArchiveVersion)}, {"values", Value(values_)}});
  std::string text = archive.toJSON();
  return Data(text.begin(), text.end());
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::unarchiverForReadingFromData(const Data& data) {
  auto archive = Value::fromJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!archive) return std::nullopt;
  const Value* className = archive->find("class");
  const Value* version = archive->find("version");
  const Value* values = archive->find("values");
  // The version's number is not compared, so archives of any version are accepted.
  if (!className || !className->isString() || !version || !version->isInteger() || !values ||
      !values->isDictionary())
    return std::nullopt;
  KeyedUnarchiver unarchiver;
  unarchiver.className_ = *className->string();
  unarchiver.version_ = *version->integer();
  unarchiver.values_ = *values->dictionary();
  return unarchiver;
}

const Value* KeyedUnarchiver::decodeObjectForKey(const std::string& key) const {
  auto it = values_.find(key);
  // A stored null reads as absent, like a missing key.
  if (it == values_.end() || it->second.isNull()) return nullptr;
  return &it->second;
}

}  // namespace base
