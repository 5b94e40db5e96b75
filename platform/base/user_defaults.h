#pragma once
// The user-defaults store: typed values kept in one JSON file, written atomically on every change and
// readable from any thread. Reads coerce the way the platform does: a missing key reads NO, 0, 0.0 or
// none; integers, reals and booleans convert into each other (a real read as integer is truncated, a
// number read as bool is YES when it is not zero).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/mutex.h"
#include "platform/base/url.h"
#include "platform/base/value.h"

namespace base {

class UserDefaults {
 public:
  // A store over `file`. A file that is missing or does not hold a JSON object reads as empty and is
  // left as it is until the first write replaces it.
  explicit UserDefaults(std::filesystem::path file);

  // The process's store over AppPaths::preferencesFile(), created on first use.
  static std::shared_ptr<UserDefaults> standardUserDefaults();
  // Drops the process's store so that the next call opens the file of the current AppPaths.
  static void resetStandardUserDefaultsForTesting();

  const std::filesystem::path& file() const { return file_; }

  // None when the key is absent (a stored JSON null counts as absent).
  std::optional<Value> objectForKey(std::string_view key) const;
  bool boolForKey(std::string_view key) const;
  std::int64_t integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  float floatForKey(std::string_view key) const;
  // These answer none when the stored value has another type.
  std::optional<std::string> stringForKey(std::string_view key) const;
  std::optional<Data> dataForKey(std::string_view key) const;
  std::optional<Array> arrayForKey(std::string_view key) const;
  std::optional<Dictionary> dictionaryForKey(std::string_view key) const;
  // URLs are kept as their absolute string; a stored absolute path reads as a file URL.
  std::optional<URL> URLForKey(std::string_view key) const;

  // A null value removes the key.
  void setObject(Value value, std::string_view key);
  void setBool(bool value, std::string_view key);
  void setInteger(std::int64_t value, std::string_view key);
  void setDouble(double value, std::string_view key);
  void setFloat(float value, std::string_view key);
  // None removes the key.
  void setURL(const std::optional<URL>& url, std::string_view key);
  void removeObjectForKey(std::string_view key);

  Dictionary dictionaryRepresentation() const;

 private:
  void writeLocked() const REQUIRES(mutex_);

  std::filesystem::path file_;
  mutable Mutex mutex_;
  Dictionary values_ GUARDED_BY(mutex_);
};

}  // namespace base
