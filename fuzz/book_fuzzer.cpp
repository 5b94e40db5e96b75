// Reads each input as a CHM file and as an EPUB file and asks the book everything: title,
// identifier, home page, contents file, contents tree, spine and every object. Run it with the
// dictionary of CHM and ZIP structures: book_fuzzer -dict=fuzz/book.dict CORPUS SEEDS.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/exercise_book.h"

namespace {

std::filesystem::path scratchFolder() {
  static const std::filesystem::path folder = [] {
    const char* base = std::getenv("TMPDIR");
    auto path = std::filesystem::path(base ? base : "/tmp") / ("tomelet-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    // Books are walked whole, MHT pages unpacked: into a home of the fuzzer's own.
    ::setenv("TOMELET_HOME", (path / "home").c_str(), 1);
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  for (const char* name : {"book.chm", "book.epub"}) {
    auto file = scratchFolder() / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    exerciseBook(file);
  }
  return 0;
}
