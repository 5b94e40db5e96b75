/*
 * Checks that text taken from a book can stand as one path component.
 */
#include "toolkit/foundation/safe_path.h"

bool wpj_isSafePathComponent(std::string_view text) {
  return !text.empty() && text != "." && text != ".." && text.find('/') == std::string_view::npos &&
         text.find('\0') == std::string_view::npos;
}
