#include "engine/epub_container.h"

#include <epub.h>

#include <cstdlib>

#include "engine/xml_support.h"

std::optional<base::Data> CHMEPUBReadContainerFile(epub* book, const std::string& name) {
  char* buffer = nullptr;
  int size = epub_get_ocf_file(book, name.c_str(), &buffer);
  std::optional<base::Data> bytes;
  if (size >= 0) bytes = base::Data(buffer, buffer + (buffer ? size : 0));
  std::free(buffer);
  return bytes;
}

std::optional<std::string> CHMRootFilePathInContainerXML(const base::Data& containerXML, std::string_view mediaType) {
  auto doc = CHMReadXML(containerXML, "container.xml");
  std::optional<std::string> path;
  CHMForEachElement(doc.get(), [&](xmlNode* node) {
    if (CHMElementNamed(node, "rootfile") && CHMAttribute(node, "media-type") == mediaType)
      path = CHMAttribute(node, "full-path");
    return !path;
  });
  return path;
}

std::optional<std::string> CHMEPUBRootFilePath(epub* book, std::string_view mediaType) {
  auto container = CHMEPUBReadContainerFile(book, kEPUBContainerPath);
  if (!container) return std::nullopt;
  return CHMRootFilePathInContainerXML(*container, mediaType);
}

std::string CHMEPUBDataPath(std::string_view rootFilePath) {
  auto slash = rootFilePath.rfind('/');
  if (slash == std::string_view::npos) return "";
  return std::string(rootFilePath.substr(0, slash + 1));
}
