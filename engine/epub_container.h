#pragma once
// Names of an EPUB's container that the engine looks up itself.
#include <string>
#include <string_view>

inline constexpr const char* kEPUBPackageMediaType = "application/oebps-package+xml";
inline constexpr const char* kEPUBContainerPath = "META-INF/container.xml";
inline constexpr const char* kEPUBMimetypePath = "mimetype";

// The root file's folder inside the ZIP with its trailing "/"; empty at the top level. libepub puts
// it in front of every name given to epub_get_data.
std::string CHMEPUBDataPath(std::string_view rootFilePath);
