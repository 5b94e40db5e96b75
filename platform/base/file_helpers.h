#pragma once
// File operations the platform offers and the C++ library does not.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace base::files {

// Sets one extended attribute; false when the file system refuses.
bool setExtendedAttribute(const std::filesystem::path& path, const std::string& name,
                          const std::vector<std::uint8_t>& value);
std::optional<std::vector<std::uint8_t>> extendedAttribute(const std::filesystem::path& path, const std::string& name);

// Moves a file or folder to a destination that must not exist yet (never replaces), copying and
// then removing the source when the two lie on different file systems.
bool moveItemWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::error_code& ec);

}  // namespace base::files
