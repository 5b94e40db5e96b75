#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

std::string base64Encode(const std::vector<std::uint8_t>& bytes);
// None on characters outside the alphabet or a bad length.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace base
