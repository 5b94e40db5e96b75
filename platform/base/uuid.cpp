/*
 * Makes random version 4 UUIDs and converts them to and from 36-character text. Parsing takes hex
 * digits of either case, but output is always upper case, so a lower-case string parses and does
 * not print back the same.
 */
#include "platform/base/uuid.h"

#include <openssl/rand.h>

#include <random>

namespace base {

UUID::UUID() {
  // RAND_bytes answers 1 on success; any other answer falls back to std::random_device, keeping
  // only the low byte of each draw.
  if (RAND_bytes(bytes_.data(), static_cast<int>(bytes_.size())) != 1) {
    std::random_device rd;
    for (auto& b : bytes_) b = static_cast<std::uint8_t>(rd());
  }
  // Forces the version nibble to 4 and the top two variant bits to 10, whichever source filled the
  // bytes.
  bytes_[6] = (bytes_[6] & 0x0F) | 0x40;
  bytes_[8] = (bytes_[8] & 0x3F) | 0x80;
}

std::optional<UUID> UUID::fromString(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  // Parsing asks nothing of the random source: names are checked by the thousand while syncing.
  std::array<std::uint8_t, 16> bytes{};
  size_t b = 0;
  for (size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int hi = hex(text[i]), lo = hex(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[b++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  return UUID(bytes);
}

std::string UUID::UUIDString() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(36);
  for (size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += kHex[bytes_[i] >> 4];
    s += kHex[bytes_[i] & 15];
  }
  return s;
}

}  // namespace base
