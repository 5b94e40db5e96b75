// Building the contents tree, the spine and the path map while a book opens.
#include <epub.h>

#include <cstdlib>
#include <set>

#include "engine/chm_document.h"
#include "engine/chm_toc_builder.h"
#include "platform/base/strings.h"
#include "toolkit/foundation/string_extensions.h"

namespace {

std::optional<std::string> utf8OrNone(const char* text) {
  if (!text) return std::nullopt;
  std::string s(text);
  if (!base::isValidUTF8(s)) return std::nullopt;
  return s;
}

}  // namespace

void CHMDocument::parseCHMTOC() {
  auto path = tableOfContentsPath();
  if (!path) return;
  auto bytes = dataWithObjectPath(*path);
  if (!bytes) return;
  std::string charset = base::IANANameOfStringEncoding(tableOfContentsEncoding()).value_or("UTF-8");
  auto toc = CHMParseTOC(std::string(bytes->begin(), bytes->end()), charset,
                         [this](const std::string& objectPath) { return objectExistsOnPath(objectPath); });
  rootTOCItem_ = std::make_shared<CHMTOCItem>();
  if (!toc.empty()) rootTOCItem_->setChildren(std::move(toc));
  buildLinearAndMap();
}

void CHMDocument::parseEPUBTOC() {
  rootTOCItem_ = std::make_shared<CHMTOCItem>();
  if (titerator* points = epub_get_titerator(epub_, TITERATOR_NAVMAP, 0)) {
    std::optional<int> previousDepth;
    std::shared_ptr<CHMTOCItem> parent;
    do {
      if (!epub_tit_curr_valid(points)) continue;
      // A depth below 1 is read as the top level, so the level never underflows.
      int depth = std::max(1, epub_tit_get_curr_depth(points));
      char* label = epub_tit_get_curr_label(points);
      char* link = epub_tit_get_curr_link(points);
      auto item = std::make_shared<CHMTOCItem>(utf8OrNone(label), utf8OrNone(link));
      std::free(label);
      std::free(link);
      if (item->path() && !item->path()->empty() && !base::hasPrefix(*item->path(), "/"))
        item->setPath("/" + *item->path());
      item->setLevel(static_cast<std::uint64_t>(depth - 1));
      if (depth != previousDepth) {
        // Step down from the root along the last children; a point deeper than the tree has no parent.
        parent = rootTOCItem_;
        for (int step = 1; step < depth && parent; ++step)
          parent = parent->hasChildren() ? parent->children()->back() : nullptr;
      }
      if (parent) parent->addChild(std::move(item));
      previousDepth = depth;
    } while (epub_tit_next(points));
    epub_free_titerator(points);
  }

  if (epubHasSpineItems_) {
    if (eiterator* pages = epub_get_iterator(epub_, EITERATOR_SPINE, 0)) {
      std::vector<std::string> paths;
      do {
        if (auto url = utf8OrNone(epub_it_get_curr_url(pages))) {
          if (!base::hasPrefix(*url, "/")) url = "/" + *url;
          paths.push_back(std::move(*url));
        }
      } while (epub_it_get_next(pages));
      epub_free_iterator(pages);
      if (!paths.empty()) spine_ = std::move(paths);
    }
  }
  buildLinearAndMap();
}

void CHMDocument::buildLinearAndMap() {
  bool buildSpine = !spine_;
  std::vector<std::string> spine;
  TOCPathItemMap map;
  if (rootTOCItem_) {
    for (const auto& item : rootTOCItem_->allExpandedChildren()) {
      if (!item->path()) continue;
      const std::string& path = *item->path();
      map[path] = item;
      if (buildSpine && !path.empty() &&
          (spine.empty() || wpj_pathByTrimmingFragment(spine.back()) != wpj_pathByTrimmingFragment(path)))
        spine.push_back(path);
    }
  }
  if (buildSpine) spine_ = std::move(spine);

  // A page reached only through fragments is also found by its bare path.
  TOCPathItemMap aliases;
  for (const auto& [path, item] : map) {
    std::string bare = wpj_pathByTrimmingFragment(path);
    if (!map.contains(bare) && !aliases.contains(bare)) aliases.emplace(bare, item);
  }
  map.merge(aliases);
  pathItemMap_ = std::move(map);
}

std::shared_ptr<CHMTOCItem> CHMDocument::TOCItemAtRelativePath(std::optional<std::string_view> path) const {
  if (!path || !pathItemMap_) return nullptr;
  auto find = [&](const std::string& key) -> std::shared_ptr<CHMTOCItem> {
    auto it = pathItemMap_->find(key);
    return it == pathItemMap_->end() ? nullptr : it->second;
  };
  if (auto item = find(std::string(*path))) return item;
  if (auto item = find(wpj_normalizedURLPath(*path))) return item;
  if (auto hash = path->find('#'); hash != std::string_view::npos) return find(std::string(path->substr(0, hash)));
  return nullptr;
}
