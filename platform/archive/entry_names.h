#pragma once
// An entry of an archive becomes a path below the folder it is extracted into. Its name must not be
// able to place anything elsewhere, whatever the archive's maker intended.
#include <string_view>

namespace archive {

// One name: not empty, not "." or "..", and without "/", "\" or NUL.
bool isSafeEntryComponent(std::string_view name);
// A relative path of safe names joined by "/" (one trailing "/" marks a folder), not starting with a
// drive such as "C:".
bool isSafeEntryPath(std::string_view path);

}  // namespace archive
