// Building the contents tree, the spine and the path map while a book opens.
#include <chm_lib.h>
#include <epub.h>

#include <algorithm>
#include <vector>

#include "engine/chm_document.h"
#include "engine/book_budgets.h"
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

bool CHMDocument::parseCHMTOC() {
  auto path = tableOfContentsPath();
  if (!path) return true;
  // A contents file beyond its budget is refused before anything reads or parses it.
  chmUnitInfo info;
  auto decoded = base::percentDecode(*path);
  if (decoded && resolveCHMObject(*decoded, info) && info.length > kCHMMaxContentsFileLength) return false;
  auto bytes = dataWithObjectPath(*path);
  if (!bytes) return true;
  std::string charset = base::IANANameOfStringEncoding(tableOfContentsEncoding()).value_or("UTF-8");
  auto toc = CHMParseTOC(std::string(bytes->begin(), bytes->end()), charset,
                         [this](const std::string& objectPath) { return objectExistsOnPath(objectPath); });
  if (!toc) return false;
  rootTOCItem_ = std::make_shared<CHMTOCItem>();
  if (!toc->empty()) rootTOCItem_->setChildren(std::move(*toc));
  buildLinearAndMap();
  return true;
}

void CHMDocument::parseEPUBTOC() {
  rootTOCItem_ = std::make_shared<CHMTOCItem>();
  if (EPUBTOCIteratorPtr points{epub_get_titerator(epub_.get(), TITERATOR_NAVMAP, 0)}) {
    // The last item at each level, from the root down: a point at depth d goes under the item at
    // level d - 1 of this path, and a point deeper than the tree has no parent.
    std::vector<std::shared_ptr<CHMTOCItem>> lastPath{rootTOCItem_};
    do {
      if (!epub_tit_curr_valid(points.get())) continue;
      // A depth below 1 is read as the top level, so the level never underflows.
      int depth = std::max(1, epub_tit_get_curr_depth(points.get()));
      CHMMallocBuffer label(epub_tit_get_curr_label(points.get()));
      CHMMallocBuffer link(epub_tit_get_curr_link(points.get()));
      auto item = std::make_shared<CHMTOCItem>(utf8OrNone(label.get()), utf8OrNone(link.get()));
      if (item->path() && !item->path()->empty() && !base::hasPrefix(*item->path(), "/"))
        item->setPath("/" + *item->path());
      auto level = static_cast<size_t>(depth - 1);
      item->setLevel(level);
      if (level >= lastPath.size()) continue;
      lastPath[level]->addChild(item);
      lastPath.resize(level + 1);
      lastPath.push_back(std::move(item));
    } while (epub_tit_next(points.get()));
  }

  if (epubHasSpineItems_) {
    if (EPUBIteratorPtr pages{epub_get_iterator(epub_.get(), EITERATOR_SPINE, 0)}) {
      std::vector<std::string> paths;
      do {
        // The URL belongs to libepub's manifest; it is copied, never freed.
        if (auto url = utf8OrNone(epub_it_get_curr_url(pages.get()))) {
          if (!base::hasPrefix(*url, "/")) url = "/" + *url;
          paths.push_back(std::move(*url));
        }
      } while (epub_it_get_next(pages.get()));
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
