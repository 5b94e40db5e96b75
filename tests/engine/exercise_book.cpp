/*
 * Opens a file as a book and asks it every question a reader would. It asks them for every path
 * the container lists, every path in the contents tree and spine, and the root. The answers are
 * discarded, because the test is only that each call returns without a fault. listedPaths reads
 * the container directly, through EPUBArchive or chmlib, and only after the engine has opened the
 * book.
 */
#include "tests/engine/exercise_book.h"

#include <chm_lib.h>

#include <cstring>
#include <set>

#include "engine/book_walk.h"
#include "engine/chm_document.h"
#include "engine/container_handles.h"
#include "engine/epub_archive.h"

namespace {

// Every object path the container itself lists. Asked only of a book that opened, whose directory
// the engine has found sound.
std::set<std::string> listedPaths(const std::filesystem::path& file, bool epub) {
  std::set<std::string> paths;
  if (epub) {
    // Archive entry names have no leading slash, so one is added to match the engine's object
    // paths.
    if (auto archive = EPUBArchive::open(file.string()))
      for (const auto& entry : archive->entries()) paths.insert("/" + entry.name);
  } else if (CHMFilePtr chm{chm_open(file.c_str())}) {
    chm_enumerate(
        chm.get(), CHM_ENUMERATE_ALL,
        [](chmFile*, chmUnitInfo* info, void* context) -> int {
          // chmlib's path field is a fixed array. strnlen bounds the read, so an unterminated name
          // cannot run past it.
          static_cast<std::set<std::string>*>(context)->insert(std::string(info->path, strnlen(info->path, sizeof info->path)));
          return CHM_ENUMERATOR_CONTINUE;
        },
        &paths);
  }
  return paths;
}

}  // namespace

bool exerciseBook(const std::filesystem::path& file) {
  auto doc = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(file.string()));
  if (!doc) return false;
  CHMWalkBook(*doc);
  // The container is listed only after the engine has accepted the book, so a file the engine
  // refused never reaches chmlib or the archive reader here.
  std::set<std::string> paths = listedPaths(file, doc->bookType() == CHMDocument::CHMBookTypeEPUB);
  if (auto root = doc->rootTOCItem()) {
    (void)root->numberOfAllItems();
    for (const auto& item : root->allExpandedChildren())
      if (item->path()) paths.insert(*item->path());
  }
  if (doc->spine())
    for (const auto& path : *doc->spine()) paths.insert(path);
  // The root path is asked as well; the EPUB tests show it answers with the home page.
  paths.insert("/");
  for (const auto& path : paths) {
    (void)doc->objectExistsOnPath(path);
    (void)doc->dataWithObjectPath(path);
    (void)doc->isHTMLPath(path);
    (void)doc->bestMatchingEncodingForHTMLPath(path);
    (void)doc->HTMLMetaEncodingForPath(path);
    (void)doc->TOCItemAtRelativePath(path);
    (void)doc->protocolURLForPath(path);
  }
  return true;
}
