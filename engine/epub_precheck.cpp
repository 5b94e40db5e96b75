#include "engine/epub_precheck.h"

#include <map>
#include <set>
#include <string_view>
#include <vector>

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

bool isInside(const xmlNode* node, std::string_view container) {
  for (const xmlNode* up = node->parent; up; up = up->parent)
    if (CHMElementNamed(up, container)) return true;
  return false;
}

// libepub takes every element inside the manifest for an item and every element inside the spine
// for an itemref, whatever its name.
struct PackageEntries {
  struct Item {
    std::string id, href, mediaType;
  };
  std::vector<Item> manifest;
  std::vector<std::string> spine;
  bool complete = true;  // every item has its id, every itemref its idref
};

PackageEntries packageEntries(xmlDoc* package) {
  PackageEntries entries;
  CHMForEachElement(package, [&](xmlNode* node) {
    if (isInside(node, "manifest") || CHMElementNamed(node, "item")) {
      auto id = CHMAttribute(node, "id");
      if (!id) entries.complete = false;
      else entries.manifest.push_back({*id, CHMAttribute(node, "href").value_or(""), CHMAttribute(node, "media-type").value_or("")});
    }
    if (isInside(node, "spine") || CHMElementNamed(node, "itemref")) {
      auto idref = CHMAttribute(node, "idref");
      if (!idref) entries.complete = false;
      else entries.spine.push_back(*idref);
    }
    return entries.complete;
  });
  return entries;
}

xmlNode* firstElement(xmlDoc* doc, std::string_view element) {
  xmlNode* found = nullptr;
  CHMForEachElement(doc, [&](xmlNode* node) {
    if (CHMElementNamed(node, element)) found = node;
    return !found;
  });
  return found;
}

// Every file libepub may read as the navigation map: the manifest entry the spine names as its
// table of contents, and any entry of the navigation map's media type.
std::vector<std::string> navigationFilePaths(xmlDoc* package, const PackageEntries& entries,
                                             const std::string& dataPath) {
  auto tocId = CHMAttribute(firstElement(package, "spine"), "toc");
  std::vector<std::string> paths;
  for (const auto& item : entries.manifest)
    if (item.id == tocId || item.mediaType.find("ncx") != std::string::npos) paths.push_back(dataPath + item.href);
  return paths;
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
  if (!package || !firstElement(package.get(), "metadata")) return result;
  PackageEntries entries = packageEntries(package.get());
  if (!entries.complete) return result;
  const std::string dataPath = CHMEPUBDataPath(*rootPath);

  for (const auto& navigation : navigationFilePaths(package.get(), entries, dataPath))
    if (!navigationIsSafe(archive, navigation)) return result;

  // libepub's spine iterator reads every spine page whole; refuse pages stating absurd sizes.
  std::map<std::string, std::string> hrefs;
  for (const auto& item : entries.manifest) hrefs.emplace(item.id, item.href);
  for (const auto& idref : entries.spine) {
    auto href = hrefs.find(idref);
    if (href == hrefs.end()) continue;
    if (auto size = archive.sizeOfEntry(dataPath + href->second); size && *size > kCHMMaxObjectLength) return result;
  }

  result.hasSpineItems = !entries.spine.empty();
  result.safeForLibepub = true;
  return result;
}
