#pragma once
// File operations the platform offers and the C++ library does not.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/value.h"

namespace base::files {

// A cap for the program's own small files read whole: resources, settings, string tables.
inline constexpr std::uintmax_t kSmallFileLimit = 16u << 20;

// The whole content of a regular file (symbolic links followed); none when it is missing, is no
// regular file, holds more than `maxBytes`, or cannot be read. Never reads more than `maxBytes` + 1
// bytes, also when the file grows while it is read.
std::optional<Data> readWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes);
std::optional<std::string> readWholeTextFile(const std::filesystem::path& file, std::uintmax_t maxBytes);

// Sets one extended attribute; false when the file system refuses.
bool setExtendedAttribute(const std::filesystem::path& path, const std::string& name,
                          const std::vector<std::uint8_t>& value);
std::optional<std::vector<std::uint8_t>> extendedAttribute(const std::filesystem::path& path, const std::string& name);

// Moves a file or folder to a destination that must not exist yet (never replaces), copying and
// then removing the source when the two lie on different file systems.
bool moveItemWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::error_code& ec);

}  // namespace base::files
