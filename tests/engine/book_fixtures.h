#pragma once
// Books made at test time from the sources in tests/fixtures/engine: CHMs compiled with chmcmd,
// EPUBs zipped from folders, page bytes re-encoded with iconv.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/file_contents.h"

namespace book_fixtures {

namespace fs = std::filesystem;

// (file relative to the folder, iconv encoding name) pairs converted from UTF-8 before building.
using Conversions = std::vector<std::pair<std::string, std::string>>;

// Copies a fixture source folder (relative to tests/fixtures) into a fresh folder under workDir.
fs::path copySource(const std::string& source, const fs::path& workDir);

// Compiles folder/book.hhp into folder/book.chm and repairs chmcmd's first-listing-chunk index.
fs::path compileCHM(const fs::path& folder);
fs::path buildCHM(const std::string& source, const fs::path& workDir, const Conversions& conversions = {});

// A book made from generated files: each (name, bytes) is written into `folder`, the contents file
// lists `contents` as (title, local path) in order, and the project names every file. Returns the CHM.
using Files = std::vector<std::pair<std::string, std::string>>;
fs::path generateCHM(const fs::path& folder, const Files& files, const Files& contents);
// The same with a nested contents file: each entry at its depth (0 at the top), under the last entry
// before it one level up.
struct ContentsEntry {
  std::string title, local;
  int level = 0;
};
fs::path generateNestedCHM(const fs::path& folder, const Files& files, const std::vector<ContentsEntry>& contents);

// Zips a folder into an EPUB (mimetype first and stored, when the folder has one).
fs::path zipEPUB(const fs::path& folder, const fs::path& epub);

void convertFile(const fs::path& file, const std::string& encoding);
using testing_support::readFile;
using testing_support::writeFile;
// Replaces the first occurrence; fails the test when the text is not there.
void replaceInFile(const fs::path& file, const std::string& from, const std::string& to);

}  // namespace book_fixtures
