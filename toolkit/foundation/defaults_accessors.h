#pragma once
// The user-defaults accessor generator. An owner lists its preference keys once, as a table of
// (getter, setter, key, type); WPJ_DEFAULTS_ACCESSORS turns each row into a typed getter and a setter
// named after the key. Every setter, and setValueForDefaultsKey for any key, stores the value and then
// posts CHMPreferencesDidChangeNotification (no object) on the writing thread, so observers run inside
// the write. The Reader's and the File library's keys share this notification.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/user_defaults.h"

inline constexpr const char* CHMPreferencesDidChangeNotification = "CHMPreferencesDidChangeNotification";
// User-info keys: the key written (text), and the value written (a number for bool, integer and
// float keys; null when the key was removed).
inline constexpr const char* CHMPreferencesUserInfoKey = "CHMPreferencesUserInfoKey";
inline constexpr const char* CHMPreferencesUserInfoObjectValue = "CHMPreferencesUserInfoObjectValue";

// How a declared key is read, and the object its value is stored and announced as.
namespace wpj_defaults {

struct Text {  // an object key holding text; none removes the key
  using Type = std::optional<std::string>;
  static Type read(const base::UserDefaults& d, std::string_view key) { return d.stringForKey(key); }
  static base::Value object(const Type& v) { return v ? base::Value(*v) : base::Value(); }
};
struct Bool {
  using Type = bool;
  static Type read(const base::UserDefaults& d, std::string_view key) { return d.boolForKey(key); }
  static base::Value object(Type v) { return base::Value(v); }
};
struct Integer {
  using Type = std::int64_t;
  static Type read(const base::UserDefaults& d, std::string_view key) { return d.integerForKey(key); }
  static base::Value object(Type v) { return base::Value(static_cast<long long>(v)); }
};
struct Float {
  using Type = float;
  static Type read(const base::UserDefaults& d, std::string_view key) { return d.floatForKey(key); }
  static base::Value object(Type v) { return base::Value(static_cast<double>(v)); }
};

}  // namespace wpj_defaults

// A view of one user-defaults store (the standard one unless another is given) that owners extend
// with their generated accessors.
class WPJUserDefaultsAccessors {
 public:
  explicit WPJUserDefaultsAccessors(std::shared_ptr<base::UserDefaults> defaults = base::UserDefaults::standardUserDefaults())
      : defaults_(std::move(defaults)) {}

  base::UserDefaults& defaults() const { return *defaults_; }

  // Stores the value under the key (none or null removes it), then posts the change notification
  // with the key and the value (null for none).
  void setValueForDefaultsKey(const std::optional<base::Value>& value, std::string_view key) const;

 protected:
  std::shared_ptr<base::UserDefaults> defaults_;
};

#define WPJ_DEFAULTS_ACCESSORS(getter, setter, key, Kind)                                            \
  wpj_defaults::Kind::Type getter() const { return wpj_defaults::Kind::read(*defaults_, key); }      \
  void setter(const wpj_defaults::Kind::Type& value) const {                                         \
    setValueForDefaultsKey(wpj_defaults::Kind::object(value), key);                                  \
  }
