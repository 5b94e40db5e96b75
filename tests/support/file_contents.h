#pragma once
// Whole files as bytes, for fixtures.
#include <filesystem>
#include <string>

namespace testing_support {

std::string readFile(const std::filesystem::path& file);
// Creates the parent folders, then replaces the file with the bytes.
void writeFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace testing_support
