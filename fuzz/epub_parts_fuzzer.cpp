// Byte-level mutations of a ZIP archive rarely get past its checksums, so this target fuzzes the
// parts libepub parses instead: the input is split at lines "@@" into container.xml, the package
// file, the navigation file and a page, which are zipped into an EPUB and read like any book.
// After a line "@@@@" follows a second set of parts: they are stored after the first and listed
// in a central directory of their own, written before the first set's, so that readers which pick
// different directories would read different books.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/engine/exercise_book.h"
#include "tests/platform/archive/archive_fixtures.h"

namespace {

const char* const kPartNames[] = {"META-INF/container.xml", "OEBPS/content.opf", "OEBPS/toc.ncx", "OEBPS/text/one.xhtml"};

std::vector<std::string_view> split(std::string_view input, std::string_view separator, size_t most) {
  std::vector<std::string_view> parts;
  for (size_t start = 0; parts.size() < most;) {
    size_t end = input.find(separator, start);
    parts.push_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + separator.size();
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const std::filesystem::path file = [] {
    const char* base = std::getenv("TMPDIR");
    auto folder = std::filesystem::path(base ? base : "/tmp") / ("tomelet-epub-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("TOMELET_HOME", (folder / "home").c_str(), 1);
    return folder / "book.epub";
  }();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<archive_fixtures::RawZipEntry> entries{archive_fixtures::storedEntry("mimetype", "application/epub+zip")};
  std::vector<std::vector<size_t>> directories;
  for (std::string_view set : split(input, "\n@@@@\n", 2)) {
    std::vector<size_t> directory{0};
    auto parts = split(set, "\n@@\n", 4);
    for (size_t i = 0; i < parts.size(); ++i) {
      directory.push_back(entries.size());
      std::string bytes(parts[i]);
      entries.push_back(archive_fixtures::deflatedEntry(kPartNames[i], archive_fixtures::deflateRaw(bytes), bytes.size(),
                                                        archive_fixtures::crc32Of(bytes)));
    }
    directories.insert(directories.begin(), directory);
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << archive_fixtures::rawZip(entries, directories);
  exerciseBook(file);
  return 0;
}
