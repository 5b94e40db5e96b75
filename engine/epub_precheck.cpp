#include "engine/epub_precheck.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/book_budgets.h"
#include "engine/epub_archive.h"
#include "engine/epub_container.h"
#include "engine/xml_support.h"

namespace {

constexpr int kStartElement = XML_READER_TYPE_ELEMENT;
constexpr int kEndElement = XML_READER_TYPE_END_ELEMENT;

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// libepub parses C strings: whatever follows a NUL is not part of what it reads.
base::Data upToNUL(base::Data bytes) {
  bytes.erase(std::find(bytes.begin(), bytes.end(), std::uint8_t{0}), bytes.end());
  return bytes;
}

// libxml2's text reader, making the calls libepub makes in the order it makes them. A name that
// libxml2 gives as null reads as empty, which equals none of the names libepub compares with.
class Reader {
 public:
  Reader(const base::Data& bytes, const char* url) {
    CHMEnsureXMLParserInitialized();
    reader_.reset(xmlReaderForMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), url,
                                     nullptr, 0));
    // libepub's own parse reports the book's errors; this one keeps quiet (which parses the same).
    if (reader_) xmlTextReaderSetErrorHandler(reader_.get(), [](void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}, nullptr);
  }
  explicit operator bool() const { return reader_ != nullptr; }
  int read() { return xmlTextReaderRead(reader_.get()); }
  int nodeType() { return xmlTextReaderNodeType(reader_.get()); }
  std::string_view localName() { return text(xmlTextReaderConstLocalName(reader_.get())); }
  std::string_view name() { return text(xmlTextReaderConstName(reader_.get())); }
  std::optional<std::string> attribute(const char* attributeName) {
    XMLStringPtr value(xmlTextReaderGetAttribute(reader_.get(), BAD_CAST attributeName));
    return CHMXMLText(value.get());
  }
  // libepub reads element text here; it may parse ahead, so it is made wherever libepub makes it.
  void readString() { XMLStringPtr(xmlTextReaderReadString(reader_.get())); }

 private:
  static std::string_view text(const xmlChar* value) {
    return value ? std::string_view(reinterpret_cast<const char*>(value)) : std::string_view();
  }
  XMLTextReaderPtr reader_;
};

// What libepub builds of a navigation category (navMap, navList or pageList).
struct NavigationItem {
  bool hasLabels = false;
  bool labelsComplete = true;  // no label that libepub failed to parse
};
struct NavigationCategory {
  std::vector<NavigationItem> items;
  bool labelsComplete = true;
};

struct Navigation {
  std::optional<NavigationCategory> map;
  std::vector<int> playOrders;  // every item of every category, in the order libepub sorts them
};

// _opf_parse_navlabel: reads to the next navLabel or navInfo node; no label when the document ends first.
bool parseLabel(Reader& reader) {
  int ret = reader.read();
  while (ret == 1 && !sameIgnoringCase(reader.name(), "navLabel") && !sameIgnoringCase(reader.name(), "navInfo")) {
    if (sameIgnoringCase(reader.name(), "text") && reader.nodeType() == kStartElement) reader.readString();
    ret = reader.read();
  }
  return ret == 1;
}

int playOrder(Reader& reader) {
  auto value = reader.attribute("playOrder");
  return value ? std::atoi(value->c_str()) : -1;
}

// _opf_parse_navmap, _opf_parse_navlist and _opf_parse_pagelist. A map point is added when the next
// one starts or when it ends; a list target only when it ends.
NavigationCategory parseCategory(Reader& reader, const char* endName, const char* itemName, bool isMap,
                                 std::vector<int>& playOrders) {
  NavigationCategory category;
  std::optional<NavigationItem> item;
  std::optional<int> itemOrder;
  auto add = [&] {
    category.items.push_back(*item);
    playOrders.push_back(*itemOrder);
    item.reset();
  };
  int ret = reader.read();
  // Past the budget of points nothing more needs reading: the book is refused.
  while (ret == 1 && !sameIgnoringCase(reader.name(), endName) && playOrders.size() <= kCHMMaxNavigationPoints) {
    if (sameIgnoringCase(reader.name(), itemName)) {
      if (reader.nodeType() == kStartElement) {
        if (isMap && item) add();
        item = NavigationItem{};
        itemOrder = playOrder(reader);
      } else if (reader.nodeType() == kEndElement && item) {
        add();
      }
    }
    if (reader.nodeType() != kStartElement) {
      ret = reader.read();
      continue;
    }
    if (sameIgnoringCase(reader.name(), "navLabel")) {
      bool parsed = parseLabel(reader);
      if (item) item->hasLabels = true, item->labelsComplete &= parsed;
      else category.labelsComplete &= parsed;
    } else if (sameIgnoringCase(reader.name(), "navInfo")) {
      parseLabel(reader);  // kept aside and never read: a failed one does no harm
    }
    ret = reader.read();
  }
  return category;
}

// _opf_parse_toc.
Navigation parseNavigation(const base::Data& bytes) {
  Navigation navigation;
  Reader reader(bytes, "TOC");
  if (!reader) return navigation;
  for (int ret = reader.read(); ret == 1 && navigation.playOrders.size() <= kCHMMaxNavigationPoints; ret = reader.read()) {
    std::string_view name = reader.name();
    if (sameIgnoringCase(name, "navList")) parseCategory(reader, "navList", "navTarget", false, navigation.playOrders);
    else if (sameIgnoringCase(name, "navMap"))
      navigation.map = parseCategory(reader, "navMap", "navPoint", true, navigation.playOrders);
    else if (sameIgnoringCase(name, "pageList"))
      parseCategory(reader, "pageList", "pageTarget", false, navigation.playOrders);
  }
  return navigation;
}

// Bubble sort (libepub's SortList) makes one pass more than the farthest any item moves forward.
std::uint64_t bubbleSortSteps(const std::vector<int>& values) {
  std::vector<int> ranks(values);
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
  std::vector<std::uint32_t> counts(ranks.size() + 1);  // Fenwick tree of the values seen
  std::uint64_t farthest = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    size_t rank = static_cast<size_t>(std::upper_bound(ranks.begin(), ranks.end(), values[i]) - ranks.begin());
    std::uint64_t notGreater = 0;
    for (size_t at = rank; at > 0; at -= at & (~at + 1)) notGreater += counts[at];
    farthest = std::max<std::uint64_t>(farthest, i - notGreater);
    for (size_t at = rank; at < counts.size(); at += at & (~at + 1)) ++counts[at];
  }
  return (farthest + 1) * values.size();
}

struct ManifestItem {
  std::optional<std::string> id, href;
};

// What libepub builds of a package file, and what it reads while doing so.
struct Package {
  bool parsed = false;
  bool hasMetadata = false;
  std::optional<std::vector<ManifestItem>> manifest;  // the last manifest wins
  std::optional<std::vector<std::optional<std::string>>> spine;
  std::optional<Navigation> navigation;  // the navigation file read for the last spine
  bool safe = true;
  std::uint64_t openingReads = 0;
  size_t manifestItems = 0, spineItems = 0, navigationPoints = 0;
  std::uint64_t navigationSortSteps = 0;
};

class PackageParser {
 public:
  PackageParser(EPUBArchive& archive, std::string dataPath) : archive_(archive), dataPath_(std::move(dataPath)) {}

  // _opf_parse.
  Package parse(const base::Data& bytes) {
    Reader reader(bytes, "OPF");
    if (!reader) return std::move(package_);
    int ret = reader.read();
    while (ret == 1 && package_.safe) {
      std::string_view name = reader.localName();
      if (name == "metadata") parseMetadata(reader);
      else if (name == "manifest") parseManifest(reader);
      else if (name == "spine") parseSpine(reader);
      else if (name == "guide") skipItems(reader, "guides");  // sic: libepub reads to "guides"
      else if (name == "tours") parseTours(reader);
      ret = reader.read();
    }
    package_.parsed = ret == 0 && package_.spine;
    return std::move(package_);
  }

 private:
  void parseMetadata(Reader& reader) {
    package_.hasMetadata = true;
    int ret = reader.read();
    while (ret == 1 && !sameIgnoringCase(reader.localName(), "metadata")) {
      if (reader.nodeType() == kStartElement) reader.readString();
      ret = reader.read();
    }
  }

  void parseManifest(Reader& reader) {
    package_.manifest.emplace();
    int ret = reader.read();
    while (ret == 1 && !sameIgnoringCase(reader.localName(), "manifest")) {
      if (reader.nodeType() == kStartElement) {
        ManifestItem item{reader.attribute("id"), reader.attribute("href")};
        // Manifest look-ups compare every id they pass with strcmp.
        if (!item.id || ++package_.manifestItems > kCHMMaxManifestItems) package_.safe = false;
        package_.manifest->push_back(std::move(item));
      }
      ret = reader.read();
    }
  }

  void parseSpine(Reader& reader) {
    package_.spine.emplace();
    // A spine that names no navigation file drops the one read before; one whose file cannot be
    // read keeps it.
    if (auto tocName = reader.attribute("toc")) readNavigation(*tocName);
    else package_.navigation.reset();
    int ret = reader.read();
    while (ret == 1 && !sameIgnoringCase(reader.localName(), "spine")) {
      if (reader.nodeType() == kStartElement) {
        auto idref = reader.attribute("idref");
        if (!idref || ++package_.spineItems > kCHMMaxSpineItems) package_.safe = false;
        package_.spine->push_back(std::move(idref));
      }
      ret = reader.read();
    }
  }

  // libepub parses the navigation file named by the spine as soon as it meets the spine, through
  // the manifest read so far.
  void readNavigation(const std::string& tocName) {
    if (!package_.manifest) return;
    auto item = std::find_if(package_.manifest->begin(), package_.manifest->end(),
                             [&](const ManifestItem& entry) { return entry.id == tocName; });
    if (item == package_.manifest->end() || !item->href) return;
    std::string name = dataPath_ + *item->href;
    auto size = archive_.sizeOfEntry(name);
    if (!size) return;
    if (*size > kCHMMaxNavigationFileLength) return void(package_.safe = false);
    auto bytes = archive_.readEntry(name);
    if (!bytes) return void(package_.safe = false);
    package_.openingReads += bytes->size();
    if (bytes->empty()) return;
    package_.navigation = parseNavigation(*bytes);
    // Every file read is sorted by play order (libepub's SortList, a bubble sort).
    package_.navigationPoints += package_.navigation->playOrders.size();
    package_.navigationSortSteps += bubbleSortSteps(package_.navigation->playOrders);
    if (package_.navigationPoints > kCHMMaxNavigationPoints || package_.navigationSortSteps > kCHMMaxNavigationSortSteps)
      package_.safe = false;
  }

  void skipItems(Reader& reader, const char* endName) {
    int ret = reader.read();
    while (ret == 1 && !sameIgnoringCase(reader.localName(), endName)) ret = reader.read();
  }

  void parseTours(Reader& reader) {
    int ret = reader.read();
    while (ret == 1 && !sameIgnoringCase(reader.localName(), "tours")) {
      if (reader.nodeType() == kStartElement) skipItems(reader, "tour");
      ret = reader.read();
    }
  }

  EPUBArchive& archive_;
  std::string dataPath_;
  Package package_;
};

// _ocf_parse_container: every rootfile node, by local name ignoring case and of any node type,
// becomes a root; libepub compares their media types with strcmp and copies the path of the first
// package root. The path of that root; none when a root lacks either attribute.
std::optional<std::string> packageRootPath(const base::Data& bytes) {
  Reader reader(bytes, "container.xml");
  if (!reader) return std::nullopt;
  std::optional<std::string> packagePath;
  int ret = reader.read();
  while (ret == 1) {
    if (sameIgnoringCase(reader.localName(), "rootfile")) {
      auto mediaType = reader.attribute("media-type");
      auto path = reader.attribute("full-path");
      if (!mediaType || !path) return std::nullopt;
      if (!packagePath && *mediaType == kEPUBPackageMediaType) packagePath = path;
    }
    ret = reader.read();
  }
  if (ret != 0) return std::nullopt;
  return packagePath;
}

// Steps of libepub's spine look-ups, each from the front of the manifest; the size each spine page
// read while the spine is walked (none when libepub would stop there).
struct SpineCost {
  std::uint64_t lookupSteps = 0;
  std::vector<std::optional<std::string>> pageNames;
};

SpineCost spineCost(const Package& package, const std::string& dataPath) {
  SpineCost cost;
  std::unordered_map<std::string, size_t> firstIndex;
  const auto& manifest = *package.manifest;
  for (size_t i = 0; i < manifest.size(); ++i) firstIndex.emplace(*manifest[i].id, i);
  for (const auto& idref : *package.spine) {
    auto found = firstIndex.find(*idref);
    cost.lookupSteps += found == firstIndex.end() ? manifest.size() : found->second + 1;
    const auto* href = found == firstIndex.end() ? nullptr : &manifest[found->second].href;
    cost.pageNames.push_back(href && *href ? std::optional(dataPath + **href) : std::nullopt);
  }
  return cost;
}

}  // namespace

EPUBPrecheck CHMEPUBPrecheck(EPUBArchive& archive) {
  EPUBPrecheck result;
  std::uint64_t openingReads = 0;
  // libepub reads these whole while opening, and prints the mimetype as a C string.
  std::optional<base::Data> containerBytes;
  for (const char* name : {kEPUBMimetypePath, kEPUBContainerPath}) {
    auto size = archive.sizeOfEntry(name);
    if (!size) continue;
    auto bytes = *size <= kCHMMaxPackageFileLength ? archive.readEntry(name) : std::nullopt;
    if (!bytes) return result;
    openingReads += *size;
    if (std::string_view(name) == kEPUBContainerPath) containerBytes = std::move(bytes);
  }
  if (!containerBytes) return result;
  auto rootPath = packageRootPath(upToNUL(*containerBytes));
  if (!rootPath) return result;
  auto packageSize = archive.sizeOfEntry(*rootPath);
  if (!packageSize || *packageSize > kCHMMaxPackageFileLength) return result;
  auto packageBytes = archive.readEntry(*rootPath);
  if (!packageBytes) return result;
  openingReads += packageBytes->size();

  const std::string dataPath = CHMEPUBDataPath(*rootPath);
  Package package = PackageParser(archive, dataPath).parse(upToNUL(*packageBytes));
  if (!package.parsed || !package.safe) return result;
  openingReads += package.openingReads;

  // Reading the navigation map dereferences the book's metadata, the map's own labels and every
  // point's labels.
  if (package.navigation) {
    if (const auto& map = package.navigation->map) {
      bool labelled = std::all_of(map->items.begin(), map->items.end(), [](const NavigationItem& item) {
        return item.hasLabels && item.labelsComplete;
      });
      if (!package.hasMetadata || !map->labelsComplete || !labelled) return result;
    }
  }

  // libepub's spine iterator reads every page it passes whole (all but the first), and the engine
  // passes every item, also one whose page is missing.
  if (!package.spine->empty()) {
    if (!package.manifest) package.manifest.emplace();
    SpineCost cost = spineCost(package, dataPath);
    if (cost.lookupSteps > kCHMMaxSpineLookupSteps) return result;
    for (size_t i = 1; i < cost.pageNames.size(); ++i) {
      auto size = cost.pageNames[i] ? archive.sizeOfEntry(*cost.pageNames[i]) : std::nullopt;
      if (!size) continue;
      if (*size > kCHMMaxObjectLength) return result;
      openingReads += *size;
    }
  }
  if (openingReads > kCHMMaxOpeningReadLength) return result;

  result.spineItems = package.spine->size();
  result.rootFilePath = *rootPath;
  result.safeForLibepub = true;
  return result;
}
