#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace base {

// MD5 (RFC 1321) of the bytes.
std::array<std::uint8_t, 16> md5(std::string_view bytes);

}  // namespace base
