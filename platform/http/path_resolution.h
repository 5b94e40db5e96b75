#pragma once
// Maps a request path onto the server's document root. Every route that names a file goes through
// here, so a request can never reach outside the root or into a hidden item.
#include <filesystem>
#include <optional>
#include <string_view>

namespace http {

// The file-system path that the request path names below `root`, or none when it would leave the
// root or reach something hidden: the path must begin with "/"; it may end with one "/", but hold no
// empty component ("//"); every component must be valid UTF-8 without NUL, "." or ".." and must not
// begin with "." (hidden items, the library's own store folder among them). The longest existing
// prefix of the result, with symbolic links resolved, must still lie below the root and hold no
// hidden component there. "/" names the root itself. Nothing needs to exist.
//
// `path` is the request path as the server hands it over: already percent-decoded once. It is never
// decoded again, so an escaped "%2F" in a file name cannot turn into a separator here.
std::optional<std::filesystem::path> resolvePathUnderRoot(const std::filesystem::path& root, std::string_view path);

}  // namespace http
