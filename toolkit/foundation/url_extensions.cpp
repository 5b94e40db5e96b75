/*
 * URL helpers built on base::URL: query parsing with decoded values, fragment trimming, ancestry
 * tests on standardised paths, and a path relative to the Documents folder.
 */
#include "toolkit/foundation/url_extensions.h"

#include "platform/base/path.h"
#include "platform/base/strings.h"
#include "toolkit/foundation/folder_extensions.h"
#include "toolkit/foundation/string_extensions.h"

std::map<std::string, std::string> queryDictionary(const base::URL& url) {
  std::map<std::string, std::string> out;
  if (!url.query()) return out;
  std::string_view q = *url.query();
  size_t start = 0;
  while (start <= q.size()) {
    size_t end = q.find('&', start);
    if (end == std::string_view::npos) end = q.size();
    std::string_view part = q.substr(start, end - start);
    // The value stops at any second '=': "k=a=b" yields "a". A value that does not decode erases
    // whatever an earlier part stored under the same key.
    if (size_t eq = part.find('='); eq != std::string_view::npos) {
      std::string key(part.substr(0, eq));
      std::string_view rest = part.substr(eq + 1);
      std::string_view value = rest.substr(0, rest.find('='));
      if (auto decoded = base::percentDecode(value)) out[key] = *decoded;
      else out.erase(key);
    }
    start = end + 1;
  }
  return out;
}

std::string wpj_absoluteStringWithoutFragment(const base::URL& url) {
  const std::string& s = url.absoluteString();
  if (!url.fragment()) return s;
  return s.substr(0, s.size() - url.fragment()->size() - 1);
}

std::string wpj_pathAndFragment(const base::URL& url) {
  if (!url.fragment()) return url.path();
  return url.path() + "#" + *url.fragment();
}

namespace {
std::string standardizedPath(const base::URL& url) { return url.URLByStandardizingPath().path(); }
}  // namespace

bool isAncestorOfURL(const base::URL& url, const base::URL& other) {
  // A plain string prefix test, so "/a/b" counts as the ancestor of "/a/bc" as well as of
  // "/a/b/c".
  return base::hasPrefix(standardizedPath(other), standardizedPath(url));
}

bool isDescendantOfURL(const base::URL& url, const base::URL& other) {
  return base::hasPrefix(standardizedPath(url), standardizedPath(other));
}

bool isParentOfURL(const base::URL& url, const base::URL& other) {
  // True when other is the folder holding url: url "/a/b/c" and other "/a/b".
  return base::path::deletingLastPathComponent(standardizedPath(url)) == standardizedPath(other);
}

bool isChildOfURL(const base::URL& url, const base::URL& other) {
  // True when url is the folder holding other.
  return base::path::deletingLastPathComponent(standardizedPath(other)) == standardizedPath(url);
}

std::optional<std::string> relativePathToRootDocumentPath(const base::URL& url) {
  std::string root = wpj_appDocumentURL().absoluteString();
  std::string mine = url.URLByStandardizingPath().absoluteString();
  // Whole absolute strings are compared, scheme included. The Documents URL ends in '/', so the
  // remainder carries no leading slash.
  if (!base::hasPrefix(mine, root)) return std::nullopt;
  return mine.substr(root.size());
}

bool wpj_hasCaseInsensitivePrefix(const base::URL& url, std::string_view prefix) {
  return wpj_hasCaseInsensitivePrefix(std::string_view(url.path()), prefix);
}

bool wpj_hasCaseInsensitiveSuffix(const base::URL& url, std::string_view suffix) {
  return wpj_hasCaseInsensitiveSuffix(std::string_view(url.path()), suffix);
}
