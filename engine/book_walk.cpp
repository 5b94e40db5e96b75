#include "engine/book_walk.h"

#include <set>
#include <vector>

#include "engine/chm_document.h"
#include "engine/page_links.h"
#include "platform/base/path.h"
#include "platform/base/strings.h"
#include "platform/dispatch/operation.h"
#include "toolkit/foundation/string_extensions.h"

namespace {

// What the book says about itself, as the library and the reading screen ask it.
CHMBookWalk walkBookInformation(CHMDocument& document) {
  CHMBookWalk walk;
  walk.title = document.title();
  walk.uniqueID = document.uniqueID();
  (void)document.encodedUniqueID();
  (void)document.isRTLMode();
  (void)document.tableOfContentsPath();
  return walk;
}

// A page as the reading screen serves it, MHT pages unpacked first; its bytes as served.
std::optional<CHMDocument::PreparedObject> walkPage(CHMDocument& document, const std::string& path) {
  if (document.isMHTPath(path) && !document.isMHTAvailableAtPath(path)) {
    document.loadMHTAtPath(path, nullptr);
    document.mhtOperationQueue()->waitUntilAllOperationsAreFinished();
  }
  (void)document.TOCItemAtRelativePath(path);
  (void)document.protocolURLForPath(path);
  return document.preparedObjectWithPath(path);
}

bool isStyleSheet(const std::string& path) { return base::lowercased(base::path::pathExtension(path)) == "css"; }

// Far more than a first page fetches; the list stays small enough to report in one line.
constexpr std::size_t kMostFirstObjects = 1000;

}  // namespace

CHMBookWalk CHMWalkBook(CHMDocument& document) {
  CHMBookWalk walk = walkBookInformation(document);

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
    (void)walkPage(document, path);
    (void)document.plainTextForHTMLAtObjectPath(path);
    ++walk.pages;
  }
  return walk;
}

std::vector<std::string> CHMWalkFirstPages(CHMDocument& document, const CHMStartPlace& start) {
  (void)walkBookInformation(document);
  std::vector<std::string> read{"/#SYSTEM", "/#WINDOWS", "/#STRINGS"};
  if (auto contents = document.tableOfContentsPath()) read.push_back(*contents);

  std::vector<std::string> pages;
  if (start.pagePath && !start.pagePath->empty() && *start.pagePath != "blank" && document.objectExistsOnPath(*start.pagePath))
    pages.push_back(*start.pagePath);
  if (auto home = document.homePath()) pages.push_back(*home);
  if (const auto& spine = document.spine(); spine && !spine->empty()) {
    if (start.pageIndex >= 0 && start.pageIndex < static_cast<std::int64_t>(spine->size())) pages.push_back((*spine)[start.pageIndex]);
    pages.push_back(spine->front());
  }

  std::set<std::string> seen;
  // An object as served, once; what a page or style sheet links is read after it, two levels deep
  // (a page's style sheet and what that imports or draws).
  auto walkObject = [&](auto& self, const std::string& path, bool page, int depth) -> void {
    if (path.empty() || seen.size() >= kMostFirstObjects || !seen.insert(wpj_pathByTrimmingFragment(path)).second) return;
    auto object = page ? walkPage(document, path) : document.preparedObjectWithPath(path);
    read.push_back(path);
    if (!object || depth >= 2) return;
    std::string_view bytes(reinterpret_cast<const char*>(object->data.data()), object->data.size());
    std::vector<std::string> links;
    if (page) links = CHMObjectsLinkedFromPage(path, bytes, base::IANANameOfStringEncoding(object->encoding).value_or(""));
    else if (isStyleSheet(path)) links = CHMObjectsLinkedFromStyleSheet(path, bytes);
    for (const auto& link : links) self(self, link, false, depth + 1);
  };
  for (const auto& page : pages) walkObject(walkObject, page, true, 0);
  return read;
}
