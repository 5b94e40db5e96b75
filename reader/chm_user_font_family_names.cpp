/*
 * Keeps the process's list of user font family names in a function-local static, read and replaced
 * only on the main thread, which dispatch::checkMainThread checks on each call.
 */
#include "reader/chm_user_font_family_names.h"

#include "platform/dispatch/run_loop.h"

namespace {
std::vector<std::string>& names() {
  static std::vector<std::string> families;
  return families;
}
}  // namespace

const std::vector<std::string>& CHMUserFontFamilyNames() {
  dispatch::checkMainThread("the user font families");
  return names();
}

void setCHMUserFontFamilyNames(std::vector<std::string> families) {
  dispatch::checkMainThread("the user font families");
  // The list is replaced as a whole; a reference returned earlier sees the new contents.
  names() = std::move(families);
}
