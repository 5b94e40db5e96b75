#pragma once
// The container operations on an open libepub book that libepub does not publish, made from its
// public API and libxml2.
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/value.h"

struct epub;

inline constexpr const char* kEPUBPackageMediaType = "application/oebps-package+xml";
inline constexpr const char* kEPUBContainerPath = "META-INF/container.xml";

// A container file read whole by its full name (an empty file exists); none when there is no such name.
std::optional<base::Data> CHMEPUBReadContainerFile(epub* book, const std::string& name);
// The full path of the first root file of the media type listed in container.xml.
std::optional<std::string> CHMEPUBRootFilePath(epub* book, std::string_view mediaType);
std::optional<std::string> CHMRootFilePathInContainerXML(const base::Data& containerXML, std::string_view mediaType);
// The root file's folder inside the ZIP with its trailing "/"; empty at the top level.
std::string CHMEPUBDataPath(std::string_view rootFilePath);
