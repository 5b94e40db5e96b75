#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// A random (version 4) UUID.
class UUID {
 public:
  UUID();  // a new random one
  static std::optional<UUID> fromString(std::string_view text);
  // Canonical 8-4-4-4-12 form with upper-case hexadecimal digits.
  std::string UUIDString() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
  friend bool operator==(const UUID&, const UUID&) = default;

 private:
  explicit UUID(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace base
