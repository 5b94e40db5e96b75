#include "engine/epub_precheck.h"

#include <map>
#include <set>
#include <string_view>

#include "engine/epub_archive.h"
#include "engine/epub_container.h"
#include "engine/xml_support.h"

namespace {

bool everyElementHas(xmlDoc* doc, std::string_view element, std::string_view attribute) {
  bool ok = true;
  CHMForEachElement(doc, [&](xmlNode* node) {
    if (CHMElementNamed(node, element) && !CHMAttribute(node, attribute)) ok = false;
    return ok;
  });
  return ok;
}

// libepub takes every element inside the manifest for an item and every element inside the spine
// for an itemref, whatever its name.
bool everyElementInsideHas(xmlDoc* doc, std::string_view container, std::string_view attribute) {
  bool ok = true;
  CHMForEachElement(doc, [&](xmlNode* node) {
    for (xmlNode* up = node->parent; up && ok; up = up->parent)
      if (CHMElementNamed(up, container) && !CHMAttribute(node, attribute)) ok = false;
    return ok;
  });
  return ok;
}

xmlNode* firstElement(xmlDoc* doc, std::string_view element) {
  xmlNode* found = nullptr;
  CHMForEachElement(doc, [&](xmlNode* node) {
    if (CHMElementNamed(node, element)) found = node;
    return !found;
  });
  return found;
}

// The navigation file's full name: the manifest item that the spine names as its table of contents.
std::optional<std::string> navigationFilePath(xmlDoc* package, const std::string& dataPath) {
  xmlNode* spine = firstElement(package, "spine");
  auto tocId = CHMAttribute(spine, "toc");
  if (!tocId) return std::nullopt;
  std::optional<std::string> href;
  CHMForEachElement(package, [&](xmlNode* node) {
    if (CHMElementNamed(node, "item") && CHMAttribute(node, "id") == tocId) href = CHMAttribute(node, "href");
    return !href;
  });
  if (!href) return std::nullopt;
  return dataPath + *href;
}

bool navigationIsSafe(EPUBArchive& archive, const std::string& path) {
  auto bytes = archive.readEntry(path);
  if (!bytes) return !archive.sizeOfEntry(path);  // absent: libepub reads no map; present but unreadable: refuse
  // libepub keeps the points it built before a parse error, some of them half made: a map that is
  // not well-formed is refused.
  auto doc = CHMReadXML(*bytes, "NCX");
  if (!doc) return false;
  // libepub takes what it meets inside the navigation map for points and labels and looks each
  // point's label text up without checking that there is one. Only the map's own elements pass, and
  // every point needs a label with a text.
  static const std::set<std::string_view> mapElements = {"navInfo", "navPoint", "navLabel", "text", "content", "img", "audio"};
  bool ok = true;
  CHMForEachElement(doc.get(), [&](xmlNode* node) {
    if (CHMElementNamed(node, "navPoint")) {
      xmlNode* label = CHMChildElement(node, "navLabel");
      ok = label && CHMChildElement(label, "text");
    }
    for (xmlNode* up = node->parent; up && ok; up = up->parent)
      if (CHMElementNamed(up, "navMap"))
        ok = mapElements.contains(reinterpret_cast<const char*>(node->name));
    return ok;
  });
  return ok;
}

}  // namespace

EPUBPrecheck CHMEPUBPrecheck(EPUBArchive& archive) {
  EPUBPrecheck result;
  auto containerBytes = archive.readEntry(kEPUBContainerPath);
  if (!containerBytes) return result;
  auto container = CHMReadXML(*containerBytes, "container.xml");
  if (!container || !everyElementHas(container.get(), "rootfile", "full-path") ||
      !everyElementHas(container.get(), "rootfile", "media-type"))
    return result;
  auto rootPath = CHMRootFilePathInContainerXML(*containerBytes, kEPUBPackageMediaType);
  if (!rootPath) return result;

  auto packageBytes = archive.readEntry(*rootPath);
  if (!packageBytes) return result;
  auto package = CHMReadXML(*packageBytes, "OPF");
  if (!package || !firstElement(package.get(), "metadata") || !everyElementHas(package.get(), "item", "id") ||
      !everyElementHas(package.get(), "itemref", "idref") || !everyElementInsideHas(package.get(), "manifest", "id") ||
      !everyElementInsideHas(package.get(), "spine", "idref"))
    return result;

  if (auto navigation = navigationFilePath(package.get(), CHMEPUBDataPath(*rootPath)))
    if (!navigationIsSafe(archive, *navigation)) return result;

  // libepub's spine iterator reads every spine page whole; refuse pages stating absurd sizes.
  std::map<std::string, std::string> hrefs;
  CHMForEachElement(package.get(), [&](xmlNode* node) {
    if (CHMElementNamed(node, "item")) hrefs[*CHMAttribute(node, "id")] = CHMAttribute(node, "href").value_or("");
    return true;
  });
  bool pagesFit = true;
  CHMForEachElement(package.get(), [&](xmlNode* node) {
    if (!CHMElementNamed(node, "itemref")) return true;
    auto href = hrefs.find(*CHMAttribute(node, "idref"));
    if (href == hrefs.end()) return true;
    auto size = archive.sizeOfEntry(CHMEPUBDataPath(*rootPath) + href->second);
    pagesFit = !size || *size <= kCHMMaxObjectLength;
    return pagesFit;
  });
  if (!pagesFit) return result;

  result.hasSpineItems = firstElement(package.get(), "itemref") != nullptr;
  result.safeForLibepub = true;
  return result;
}
