#pragma once
#include <stdexcept>
#include <string>

#include "platform/base/value.h"

namespace base {

// A programming error with the name and reason the system gives it (raised, never returned).
class Exception : public std::exception {
 public:
  Exception(std::string name, std::string reason) : name_(std::move(name)), reason_(std::move(reason)) {
    what_ = name_ + ": " + reason_;
  }
  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string name_, reason_, what_;
};

// A failure reported to a caller as a value.
struct Error {
  std::string domain;
  std::int64_t code = 0;
  Dictionary userInfo;

  // The text under the conventional description key, when there is one.
  std::string localizedDescription() const;
  // As a value, for user info and other dictionaries: "domain", "code" and "userInfo".
  Value toValue() const;
};

inline constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";

}  // namespace base
