#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace base {

// MD5 (RFC 1321) of the bytes.
std::array<std::uint8_t, 16> md5(std::string_view bytes);
// SHA-256 (FIPS 180-4) of the bytes.
std::array<std::uint8_t, 32> sha256(std::string_view bytes);

}  // namespace base
