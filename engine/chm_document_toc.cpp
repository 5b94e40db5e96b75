// The contents tree, the spine and the path map, taken in while a book opens, and the look-ups of a
// page by its path.
#include <algorithm>

#include "engine/book_paths.h"
#include "engine/chm_document.h"
#include "platform/base/path.h"
#include "toolkit/foundation/string_extensions.h"

namespace {

// The fragment of a path (after its last "#", as the book's paths write it), read back.
std::optional<std::string> fragmentOf(std::string_view path) {
  auto hash = path.rfind('#');
  if (hash == std::string_view::npos) return std::nullopt;
  return CHMObjectNameForPath(path.substr(hash + 1));
}

}  // namespace

std::string CHMDocument::keyForPage(std::string_view path) const {
  // Read back as a name, rooted, "." and ".." resolved (a relative path is taken from the top).
  return format_->keyForName(base::path::stringByStandardizingPath("/" + CHMObjectNameForPath(path)));
}

void CHMDocument::takeContents(CHMBookContents contents) {
  rootTOCItem_ = std::move(contents.root);
  if (!rootTOCItem_) return;  // no contents: no spine and no map either
  spine_ = std::move(contents.spine);
  bool buildSpine = !spine_;
  std::vector<std::string> spine;
  TOCPathItemMap map;
  // Walked in display order, which also leaves every item expanded: the contents start open.
  for (const auto& item : rootTOCItem_->allExpandedChildren()) {
    if (!item->path()) continue;
    const std::string& path = *item->path();
    map[path] = item;
    if (buildSpine && !path.empty() &&
        (spine.empty() || wpj_pathByTrimmingFragment(spine.back()) != wpj_pathByTrimmingFragment(path)))
      spine.push_back(path);
  }
  if (buildSpine) spine_ = std::move(spine);

  // A page reached only through fragments is also found by its bare path.
  TOCPathItemMap aliases;
  for (const auto& [path, item] : map) {
    std::string bare = wpj_pathByTrimmingFragment(path);
    if (!map.contains(bare) && !aliases.contains(bare)) aliases.emplace(bare, item);
  }
  map.merge(aliases);

  // The same by key, for paths written another way than the book's (percent-encoded, in other case).
  for (const auto& [path, item] : map) {
    std::string key = keyForPage(wpj_pathByTrimmingFragment(path));
    if (auto fragment = fragmentOf(path)) key += "#" + *fragment;
    itemsByKey_.emplace(std::move(key), item);
  }
  for (const auto& path : *spine_) spineKeys_.push_back({keyForPage(wpj_pathByTrimmingFragment(path)), fragmentOf(path)});
  pathItemMap_ = std::move(map);
}

std::shared_ptr<CHMTOCItem> CHMDocument::TOCItemAtRelativePath(std::optional<std::string_view> path) const {
  if (!path || !pathItemMap_) return nullptr;
  if (auto it = pathItemMap_->find(std::string(*path)); it != pathItemMap_->end()) return it->second;
  auto byKey = [&](const std::string& key) -> std::shared_ptr<CHMTOCItem> {
    auto it = itemsByKey_.find(key);
    return it == itemsByKey_.end() ? nullptr : it->second;
  };
  std::string page = keyForPage(wpj_pathByTrimmingFragment(*path));
  if (auto fragment = fragmentOf(*path))
    if (auto item = byKey(page + "#" + *fragment)) return item;
  return byKey(page);
}

std::int64_t CHMDocument::spineIndexForPageURL(const base::URL& url) const {
  // The URL's path as it carries it: decoded, a name holding "#" would read as a fragment.
  std::string page = keyForPage(url.percentEncodedPath());
  std::optional<std::string> fragment;
  if (url.fragment()) fragment = CHMObjectNameForPath(*url.fragment());
  auto find = [&](auto matches) -> std::int64_t {
    auto it = std::find_if(spineKeys_.begin(), spineKeys_.end(), matches);
    return it == spineKeys_.end() ? -1 : static_cast<std::int64_t>(it - spineKeys_.begin());
  };
  std::int64_t index = find([&](const SpineKey& entry) { return entry.page == page && !entry.fragment; });
  if (index == -1 && fragment)
    index = find([&](const SpineKey& entry) { return entry.page == page && entry.fragment == fragment; });
  // A page the spine lists only with a fragment is still that page when reached without it (or
  // with another one): not a page outside the book's reading order.
  if (index == -1) index = find([&](const SpineKey& entry) { return entry.page == page; });
  return index;
}
