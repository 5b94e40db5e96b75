#pragma once
// Path strings with the platform's string semantics ("/" separated, lexical only: no disk look-ups,
// no "~" expansion), used both for file-system paths and for paths inside a book.
#include <string>
#include <string_view>
#include <vector>

namespace base::path {

std::string lastPathComponent(std::string_view path);
std::string deletingLastPathComponent(std::string_view path);
std::string pathExtension(std::string_view path);
std::string deletingPathExtension(std::string_view path);
std::string appendingPathComponent(std::string_view path, std::string_view component);
// The non-empty components between "/" separators ("/" itself is not listed).
std::vector<std::string> components(std::string_view path);

// Collapses "//" and "/./", drops a trailing "/", and in an absolute path resolves each
// "name/.." pair (".." at the root stays at the root); a relative path keeps its "..".
std::string stringByStandardizingPath(std::string_view path);

}  // namespace base::path
