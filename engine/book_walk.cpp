#include "engine/book_walk.h"

#include <set>
#include <vector>

#include "engine/chm_document.h"
#include "platform/dispatch/operation.h"
#include "toolkit/foundation/string_extensions.h"

CHMBookWalk CHMWalkBook(CHMDocument& document) {
  CHMBookWalk walk;
  walk.title = document.title();
  walk.uniqueID = document.uniqueID();
  (void)document.encodedUniqueID();
  (void)document.isRTLMode();
  (void)document.tableOfContentsPath();

  // Pages in reading order, then those only the contents reach; each page once, without fragments.
  std::vector<std::string> pages;
  std::set<std::string> seen;
  auto add = [&](const std::optional<std::string>& path) {
    if (path && !path->empty() && seen.insert(wpj_pathByTrimmingFragment(*path)).second) pages.push_back(*path);
  };
  add(document.homePath());
  if (const auto& spine = document.spine())
    for (const auto& path : *spine) add(path);
  if (auto root = document.rootTOCItem()) {
    for (const auto& item : root->allExpandedChildren()) {
      (void)document.protocolURLForTOCItem(*item);
      add(item->path());
    }
    (void)root->collapseChildren();
  }

  for (const auto& path : pages) {
    if (document.isMHTPath(path) && !document.isMHTAvailableAtPath(path)) {
      document.loadMHTAtPath(path, nullptr);
      document.mhtOperationQueue()->waitUntilAllOperationsAreFinished();
    }
    (void)document.TOCItemAtRelativePath(path);
    (void)document.protocolURLForPath(path);
    (void)document.preparedObjectWithPath(path);
    (void)document.plainTextForHTMLAtObjectPath(path);
    ++walk.pages;
  }
  return walk;
}
