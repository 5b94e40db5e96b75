#pragma once
// The program's resource bundle: the folder of page scripts, style sheets, templates, string tables,
// images and fonts that the build copies from resources/.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace base {

class Bundle {
 public:
  explicit Bundle(std::filesystem::path resourcePath) : resourcePath_(std::move(resourcePath)) {}

  // $TOMELET_RESOURCES when set; else the first that exists of <exe>/bundle, <exe>/../bundle,
  // <exe>/../../bundle (the build tree) and <exe>/../share/tomelet (an installation).
  static const Bundle& mainBundle();

  const std::filesystem::path& resourcePath() const { return resourcePath_; }

  // "name.type" in the subfolder (empty: the top level); none when there is no such file.
  std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type,
                                                       std::string_view subdirectory = {}) const;
  // The files of the subfolder whose extension is `type` as written, sorted by name.
  std::vector<std::filesystem::path> pathsForResourcesOfType(std::string_view type,
                                                             std::string_view subdirectory = {}) const;

 private:
  std::filesystem::path resourcePath_;
};

}  // namespace base
