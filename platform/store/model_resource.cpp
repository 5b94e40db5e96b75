/*
 * Looks for <name>.model.json in the directory named by TOMELET_RESOURCES, giving none when that
 * variable is unset or empty, the name is empty, or the file check fails or finds no regular file.
 */
#include "platform/store/model_resource.h"

#include <cstdlib>

namespace store {

std::optional<std::filesystem::path> modelResourcePath(const std::string& name) {
  const char* resources = std::getenv("TOMELET_RESOURCES");
  if (!resources || !*resources || name.empty()) return std::nullopt;
  std::filesystem::path path = std::filesystem::path(resources) / (name + ".model.json");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

}  // namespace store
