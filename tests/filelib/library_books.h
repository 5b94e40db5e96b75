#pragma once
// Small books for the library's tests and benchmark, and the information provider that the
// application gives the library list.
#include <filesystem>
#include <string>

#include "platform/base/url.h"
#include "platform/base/value.h"

namespace library_books {

namespace fs = std::filesystem;

// A one-page EPUB with this title and identifier, zipped in-process.
fs::path makeEPUB(const fs::path& file, const std::string& title, const std::string& identifier);
// A one-page CHM with this title, compiled with chmcmd (its identifier is derived from the book).
fs::path makeCHM(const fs::path& file, const std::string& title);

// The books most library tests use, made on first use for the whole test program (compiling a CHM
// takes a while): "chemistry.chm" (a CHM titled "Chemistry"), "novel.epub" ("A Novel", identifier
// "urn:novel") and "other.epub" ("Other Title", "urn:other").
const fs::path& sampleBooks();

// The library configured as the application configures it (formats "chm" and "epub", backup names
// "Tomelet_Backup.zip" and "Tomelet.backup") for the life of the object.
struct ConfiguredLibrary {
  ConfiguredLibrary();
  ~ConfiguredLibrary();
};

// What the application answers for a file, as its shell does: for a supported book its "title" (the
// file name when the book has none or cannot be opened) and its "uid" (the MD5 of the file name
// likewise); for any other file the "title" alone.
base::Dictionary bookInfo(const base::URL& fileURL);

}  // namespace library_books
