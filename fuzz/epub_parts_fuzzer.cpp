// Byte-level mutations of a ZIP archive rarely get past its checksums, so this target fuzzes the
// parts libepub parses instead: the input is split at lines "@@" into container.xml, the package
// file, the navigation file and a page, which are zipped into an EPUB and read like any book.
#include <minizip/zip.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/engine/exercise_book.h"

namespace {

const char* const kPartNames[] = {"META-INF/container.xml", "OEBPS/content.opf", "OEBPS/toc.ncx",
                                  "OEBPS/text/one.xhtml"};

bool addEntry(zipFile zip, const char* name, std::string_view bytes, int method) {
  if (zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, method, Z_DEFAULT_COMPRESSION) != ZIP_OK)
    return false;
  zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
  return zipCloseFileInZip(zip) == ZIP_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const std::filesystem::path file = [] {
    const char* base = std::getenv("TMPDIR");
    auto folder = std::filesystem::path(base ? base : "/tmp") / ("tomelet-epub-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder / "book.epub";
  }();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (size_t start = 0; parts.size() < 4;) {
    size_t end = input.find("\n@@\n", start);
    parts.push_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 4;
  }
  zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return 0;
  addEntry(zip, "mimetype", "application/epub+zip", 0);
  for (size_t i = 0; i < parts.size(); ++i) addEntry(zip, kPartNames[i], parts[i], Z_DEFLATED);
  zipClose(zip, nullptr);
  exerciseBook(file);
  return 0;
}
