#pragma once
// A Documents folder of many small books, for the benchmarks of a large library: one-page EPUBs with
// titles of their own, or every other book a copy of a few compiled CHMs (compiling takes a while)
// under another name, sharing their titles.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/filelib/library_books.h"

namespace bench {

inline std::string manyBooksTitle(int i) {
  static const char* const kWords[] = {"river",  "garden",  "winter", "harbour", "lantern", "meadow", "orchard", "quarry",
                                       "saddle", "thistle", "valley", "willow",  "anchor",  "bramble", "cinder", "dune"};
  return std::string(kWords[i % 16]) + " " + kWords[(i / 16) % 16] + " " + std::to_string(i);
}

// Fills `documents` with `count` books, every other one a copy of `distinctCHMs` CHMs (none: all are
// EPUBs); `work` is a scratch folder of its own, removed after.
inline void makeManyBooks(const std::filesystem::path& documents, int count, int distinctCHMs,
                          const std::filesystem::path& work) {
  namespace fs = std::filesystem;
  fs::create_directories(documents);
  fs::create_directories(work);
  for (int i = 0; i < distinctCHMs; ++i) library_books::makeCHM(work / ("book-" + std::to_string(i) + ".chm"), manyBooksTitle(i));
  for (int i = 0; i < count; ++i) {
    char name[32];
    if (distinctCHMs == 0 || i % 2) {
      std::snprintf(name, sizeof name, "book-%04d.epub", i);
      library_books::makeEPUB(documents / name, manyBooksTitle(i), "urn:bench:" + std::to_string(i));
    } else {
      std::snprintf(name, sizeof name, "book-%04d.chm", i);
      fs::copy_file(work / ("book-" + std::to_string((i / 2) % distinctCHMs) + ".chm"), documents / name);
    }
  }
  fs::remove_all(work);
}

}  // namespace bench
