#include "tests/engine/exercise_book.h"

#include <chm_lib.h>
#include <minizip/unzip.h>

#include <cstring>
#include <set>

#include "engine/chm_document.h"

namespace {

// Every object path the container itself lists.
std::set<std::string> listedPaths(const std::filesystem::path& file, bool epub) {
  std::set<std::string> paths;
  if (epub) {
    if (unzFile zip = unzOpen64(file.c_str())) {
      for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
          paths.insert(std::string("/") + name);
      }
      unzClose(zip);
    }
  } else if (chmFile* chm = chm_open(file.c_str())) {
    chm_enumerate(
        chm, CHM_ENUMERATE_ALL,
        [](chmFile*, chmUnitInfo* info, void* context) -> int {
          static_cast<std::set<std::string>*>(context)->insert(std::string(info->path, strnlen(info->path, sizeof info->path)));
          return CHM_ENUMERATOR_CONTINUE;
        },
        &paths);
    chm_close(chm);
  }
  return paths;
}

}  // namespace

bool exerciseBook(const std::filesystem::path& file) {
  auto doc = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(file.string()));
  if (!doc) return false;
  (void)doc->title();
  (void)doc->uniqueID();
  (void)doc->encodedUniqueID();
  (void)doc->isRTLMode();
  (void)doc->tableOfContentsPath();
  auto home = doc->homePath();
  std::set<std::string> paths = listedPaths(file, doc->bookType() == CHMDocument::CHMBookTypeEPUB);
  if (home) paths.insert(*home);
  if (auto root = doc->rootTOCItem()) {
    (void)root->numberOfAllItems();
    for (const auto& item : root->allExpandedChildren()) {
      if (item->path()) paths.insert(*item->path());
      (void)doc->protocolURLForTOCItem(*item);
    }
    (void)root->collapseChildren();
  }
  if (doc->spine())
    for (const auto& path : *doc->spine()) paths.insert(path);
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
