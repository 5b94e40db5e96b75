/*
 * Keeps a key-value store in memory and mirrors it to a JSON object file: the constructor loads
 * the file once, and each change rewrites the whole file while holding the store's mutex. Reads
 * copy values out under the same mutex; typed getters give a default or none when a key is missing
 * or holds another type. A null value removes its key, and null entries are dropped when the file
 * is read. Byte data is wrapped as {"$data": base64} on write and unwrapped on read. One
 * process-wide instance is created lazily and shared.
 */
#include "platform/base/user_defaults.h"

#include <cstdio>

#include "platform/base/app_paths.h"
#include "platform/base/base64.h"
#include "platform/base/file_helpers.h"

namespace base {

namespace fs = std::filesystem;

namespace {

// JSON has no bytes: data is written as {"$data": base64} and read back from that exact shape.
constexpr const char* kDataTag = "$data";

// Recurses through arrays and dictionaries, so data nested at any depth is wrapped.
Value encodeData(const Value& v) {
  if (const Data* d = v.data()) return Dictionary{{kDataTag, base64Encode(*d)}};
  if (const Array* a = v.array()) {
    Array out;
    for (const auto& e : *a) out.push_back(encodeData(e));
    return out;
  }
  if (const Dictionary* d = v.dictionary()) {
    Dictionary out;
    for (const auto& [k, e] : *d) out.emplace(k, encodeData(e));
    return out;
  }
  return v;
}

Value decodeData(const Value& v) {
  if (const Array* a = v.array()) {
    Array out;
    for (const auto& e : *a) out.push_back(decodeData(e));
    return out;
  }
  if (const Dictionary* d = v.dictionary()) {
    // Only a one-entry dictionary whose key is the tag and whose value is a string that decodes as
    // base64 becomes data; anything else, bad base64 included, stays a dictionary.
    if (d->size() == 1 && d->begin()->first == kDataTag && d->begin()->second.isString()) {
      if (auto bytes = base64Decode(*d->begin()->second.string())) return Value(std::move(*bytes));
    }
    Dictionary out;
    for (const auto& [k, e] : *d) out.emplace(k, decodeData(e));
    return out;
  }
  return v;
}

// Whatever cannot be read as a JSON object is an empty store.
Dictionary readFile(const fs::path& file) {
  auto text = files::readWholeTextFile(file, files::kSmallFileLimit);
  if (!text) return {};
  auto value = Value::fromJSON(*text);
  if (!value || !value->isDictionary()) return {};
  Dictionary out;
  for (const auto& [k, v] : *value->dictionary()) {
    // Null entries are skipped, matching setObject, where a null value removes the key.
    if (!v.isNull()) out.emplace(k, decodeData(v));
  }
  return out;
}

Mutex gStandardMutex;
// Created by the first standardUserDefaults call; the mutex makes that creation happen once across
// threads.
std::shared_ptr<UserDefaults> gStandard GUARDED_BY(gStandardMutex);

}  // namespace

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)), values_(readFile(file_)) {}

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
  MutexLock lock(gStandardMutex);
  if (!gStandard) gStandard = std::make_shared<UserDefaults>(AppPaths::preferencesFile());
  return gStandard;
}

void UserDefaults::resetStandardUserDefaultsForTesting() {
  MutexLock lock(gStandardMutex);
  // Callers already holding the old instance keep it; the next standardUserDefaults call reads the
  // file again into a new one.
  gStandard.reset();
}

std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
  MutexLock lock(mutex_);
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return std::nullopt;
  // Returns a copy, so later writes do not change what the caller holds.
  return it->second;
}

bool UserDefaults::boolForKey(std::string_view key) const {
  auto v = objectForKey(key);
  // A missing key and a key holding another type both read as false; the integer and double
  // getters likewise give 0.
  return v ? v->boolean().value_or(false) : false;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
  auto v = objectForKey(key);
  return v ? v->integer().value_or(0) : 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
  auto v = objectForKey(key);
  return v ? v->real().value_or(0.0) : 0.0;
}

// Narrowed from double, the type setFloat stores.
float UserDefaults::floatForKey(std::string_view key) const { return static_cast<float>(doubleForKey(key)); }

namespace {
// The stored value when it has the type `get` reads, else none.
template <typename T>
std::optional<T> typed(const std::optional<Value>& v, const T* (Value::*get)() const) {
  // The getter gives null when the value holds another type; a found value is copied out.
  const T* value = v ? ((*v).*get)() : nullptr;
  return value ? std::optional<T>(*value) : std::nullopt;
}
}  // namespace

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  return typed(objectForKey(key), &Value::string);
}
std::optional<Data> UserDefaults::dataForKey(std::string_view key) const { return typed(objectForKey(key), &Value::data); }
std::optional<Array> UserDefaults::arrayForKey(std::string_view key) const {
  return typed<Array>(objectForKey(key), &Value::array);
}
std::optional<Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
  return typed<Dictionary>(objectForKey(key), &Value::dictionary);
}

std::optional<URL> UserDefaults::URLForKey(std::string_view key) const {
  auto text = stringForKey(key);
  if (!text) return std::nullopt;
  // A string starting with "/" is a file path, as in "/tmp/x"; anything else must parse as a URL
  // or gives none. setURL stores absoluteString, so a stored file URL reads back through
  // URLWithString.
  if (!text->empty() && text->front() == '/') return URL::fileURLWithPath(*text);
  return URL::URLWithString(*text);
}

void UserDefaults::setObject(Value value, std::string_view key) {
  MutexLock lock(mutex_);
  // Erasing on null makes setting null and removing the same; the file is written while the lock
  // is still held, so concurrent setters write one after another.
  if (value.isNull()) values_.erase(std::string(key));
  else values_[std::string(key)] = std::move(value);
  writeLocked();
}

void UserDefaults::setBool(bool value, std::string_view key) { setObject(Value(value), key); }
void UserDefaults::setInteger(std::int64_t value, std::string_view key) {
  // The cast selects Value's long long constructor.
  setObject(Value(static_cast<long long>(value)), key);
}
void UserDefaults::setDouble(double value, std::string_view key) { setObject(Value(value), key); }
void UserDefaults::setFloat(float value, std::string_view key) { setObject(Value(static_cast<double>(value)), key); }

void UserDefaults::setURL(const std::optional<URL>& url, std::string_view key) {
  // No URL stores a null value, which removes the key.
  setObject(url ? Value(url->absoluteString()) : Value(), key);
}

void UserDefaults::removeObjectForKey(std::string_view key) { setObject(Value(), key); }

Dictionary UserDefaults::dictionaryRepresentation() const {
  MutexLock lock(mutex_);
  return values_;
}

// A failed write leaves the old file and keeps the values in memory (writes never fail visibly).
void UserDefaults::writeLocked() const {
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  // The whole store is encoded and written on each change; an error creating the folder is
  // captured in ec and not checked.
  base::files::writeFileAtomically(file_, encodeData(Value(values_)).toJSON());
}

}  // namespace base
