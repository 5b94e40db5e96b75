/*
 * Path checks drop one trailing slash, split the rest at each "/", and require every piece to pass
 * the component test.
 */
#include "platform/archive/entry_names.h"

#include <cctype>

namespace archive {

bool isSafeEntryComponent(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool isSafeEntryPath(std::string_view path) {
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return false;
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') return false;
  // A leading or doubled "/" yields an empty piece, so absolute paths and "a//b" fail, and "a/./b"
  // fails on ".".
  for (std::size_t start = 0;;) {
    std::size_t slash = path.find('/', start);
    if (!isSafeEntryComponent(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start)))
      return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace archive
