#pragma once
// HTTP header fields: names compared without regard to case, values kept as sent.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

class HeaderFields {
 public:
  // The first value of the field, none when absent.
  std::optional<std::string> value(std::string_view name) const;
  // How many times the field was sent.
  std::size_t count(std::string_view name) const;
  // Replaces every value of the field with this one.
  void set(std::string_view name, std::string value);
  void add(std::string name, std::string value);
  void remove(std::string_view name);

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// Without the blanks (spaces and tabs) around it.
std::string_view trimmedBlanks(std::string_view s);

// Splits "a=1; b=\"x;y\"; c" at the semicolons outside quotes into trimmed name/value pairs: names
// lower-cased, values unquoted (taken literally between the quotes, as browsers write them).
std::vector<std::pair<std::string, std::string>> headerParameters(std::string_view text);

}  // namespace http
