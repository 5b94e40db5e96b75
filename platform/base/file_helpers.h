#pragma once
// File operations the platform offers and the C++ library does not.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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

// Copies a file or folder into a new folder of its own under `parent` (made when missing), keeping
// its name: the copy's path, or none, with nothing left behind, when it could not be made.
std::optional<std::filesystem::path> copyIntoFolderOfItsOwn(const std::filesystem::path& source,
                                                           const std::filesystem::path& parent);

// Writes every byte to the descriptor, going on after interrupted or partial writes.
bool writeAll(int fd, const void* bytes, std::size_t size);

// Replaces the file with the bytes through a flushed temporary file beside it and a rename: a reader
// or a crash sees the old file or the new one, never half of one. False (the old file kept) on failure.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Flushes a file's or a folder's data and entries to the disk (a folder's flush makes the renames
// and removals inside it durable).
bool synchronizeItem(const std::filesystem::path& path);
// Flushes everything written to the file system that holds the path.
bool synchronizeFileSystem(const std::filesystem::path& path);

// Moves a file or folder to the desktop's trash (the freedesktop.org trash, through GIO), from where
// the user can bring it back; false (and nothing moved) when there is no trash for it.
bool moveItemToTrash(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace base::files
