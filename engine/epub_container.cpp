#include "engine/epub_container.h"

std::string CHMEPUBDataPath(std::string_view rootFilePath) {
  auto slash = rootFilePath.rfind('/');
  if (slash == std::string_view::npos) return "";
  return std::string(rootFilePath.substr(0, slash + 1));
}
