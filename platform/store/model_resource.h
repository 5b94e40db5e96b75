#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace store {

// Where the model resource named `name` lives ("<name>.model.json" in the resource bundle); none when absent.
std::optional<std::filesystem::path> modelResourcePath(const std::string& name);

}  // namespace store
