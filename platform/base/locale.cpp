/*
 * Turns the desktop's language environment variables into BCP 47 tags and asks ICU whether a tag's
 * language is written right to left.
 */
#include "platform/base/locale.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace base {

namespace {
// "pt_BR.UTF-8@euro" → "pt-BR"; "C" and "POSIX" name no language.
std::string tagFromPosix(std::string_view posix) {
  // The codeset and modifier are cut off before the "C" and "POSIX" checks.
  posix = posix.substr(0, posix.find_first_of(".@"));
  if (posix.empty() || posix == "C" || posix == "POSIX") return {};
  std::string tag(posix);
  for (char& c : tag)
    if (c == '_') c = '-';
  return tag;
}
}  // namespace

std::vector<std::string> preferredLanguages() {
  std::vector<std::string> out;
  // Skips empty and repeated tags, so "LANGUAGE=de:de_DE.UTF-8:de" yields "de", "de-DE".
  auto add = [&](std::string tag) {
    if (!tag.empty() && std::find(out.begin(), out.end(), tag) == out.end()) out.push_back(std::move(tag));
  };
  if (const char* list = std::getenv("LANGUAGE")) {
    std::string_view rest = list;
    while (!rest.empty()) {
      auto colon = rest.find(':');
      add(tagFromPosix(rest.substr(0, colon)));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  // Only the first variable that is set and non-empty is read; one set to "C" still ends the
  // search, so later variables are not consulted.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* v = std::getenv(var); v && *v) {
      add(tagFromPosix(v));
      break;
    }
  }
  // This fallback guarantees callers a non-empty list.
  if (out.empty()) out.push_back("en");
  return out;
}

bool isRightToLeftLanguage(std::string_view tag) {
  std::string bcp47(tag);
  std::replace(bcp47.begin(), bcp47.end(), '_', '-');
  char localeID[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  int32_t parsed = 0;
  uloc_forLanguageTag(bcp47.c_str(), localeID, sizeof localeID, &parsed, &status);
  // A failed parse, a truncated ID or nothing parsed (as for "") all read as false.
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || parsed == 0) return false;
  // Without a script subtag ICU takes the language's likely script.
  return uloc_isRightToLeft(localeID);
}

}  // namespace base
