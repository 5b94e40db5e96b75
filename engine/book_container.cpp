/*
 * Finds a book's object by path: the path is tried first as its percent-decoded name, then as
 * written, so a stored path that was already decoded still finds its object.
 */
#include "engine/book_container.h"

#include "engine/book_paths.h"

std::optional<std::string> CHMBookContainer::nameOfObjectAtPath(std::string_view path) {
  std::string name = CHMObjectNameForPath(path);
  if (hasObjectNamed(name)) return name;
  // Retried as written only when decoding changed it: for "/a%20b.htm", "/a b.htm" is tried first,
  // then "/a%20b.htm" itself.
  if (name != path && hasObjectNamed(std::string(path))) return std::string(path);
  return std::nullopt;
}

std::optional<base::Data> CHMBookContainer::readObjectAtPath(std::string_view path) {
  std::string name = CHMObjectNameForPath(path);
  if (auto bytes = readObjectNamed(name)) return bytes;
  if (name != path) return readObjectNamed(std::string(path));
  return std::nullopt;
}
