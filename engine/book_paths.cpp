#include "engine/book_paths.h"

#include "platform/base/path.h"
#include "platform/base/url.h"
#include "toolkit/foundation/string_extensions.h"

namespace {

// A name or fragment as it stands, or with its "%" and "#" escaped when it would not read back as
// itself.
std::string readableAsWritten(std::string_view text) {
  if (text.find('#') == std::string_view::npos && CHMObjectNameForPath(text) == text) return std::string(text);
  std::string escaped;
  for (char c : text) {
    if (c == '%') escaped += "%25";
    else if (c == '#') escaped += "%23";
    else escaped += c;
  }
  return escaped;
}

}  // namespace

std::string CHMObjectNameForPath(std::string_view path) {
  return base::percentDecode(path).value_or(std::string(path));
}

std::string CHMPathForObjectName(std::string_view name) { return readableAsWritten(name); }

std::string CHMPathForLink(std::string_view link, std::string_view fromPath) {
  if (link.empty()) return "";
  std::string_view page = link;
  std::string fragment;
  if (auto hash = link.rfind('#'); hash != std::string_view::npos) {
    page = link.substr(0, hash);
    fragment = "#" + readableAsWritten(CHMObjectNameForPath(link.substr(hash + 1)));
  }
  // A bare fragment names no object.
  if (page.empty()) return fragment;
  std::string name = CHMObjectNameForPath(page);
  if (!page.starts_with("/")) {
    std::string from = CHMObjectNameForPath(wpj_pathByTrimmingFragment(fromPath));
    name = base::path::deletingLastPathComponent(from) + "/" + name;
  }
  // Names are absolute inside the book: a ".." above its top stays at the top.
  return readableAsWritten(base::path::stringByStandardizingPath("/" + name)) + fragment;
}
