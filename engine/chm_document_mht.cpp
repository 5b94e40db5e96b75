// MHT pages of a CHM book: copied out of the book, unpacked once into the Library on the document's
// own queue, then served from disk.
#include <cstdio>
#include <memory>

#include "engine/book_budgets.h"
#include "engine/chm_document.h"
#include "engine/mht_folders.h"
#include "engine/mhtml_unpacker.h"
#include "engine/sliced_copy.h"
#include "platform/base/file_helpers.h"
#include "platform/base/url.h"
#include "platform/dispatch/operation.h"
#include "toolkit/foundation/folder_extensions.h"

namespace fs = std::filesystem;

namespace {

// Deleter for the unique_ptr in extractRawDataToFile, which closes the file only if the explicit
// close at its end was never reached.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// Worked out once under mhtMutex_ (the app's Library path joined with kCHMMHTRootFolderName) and
// kept for the document's life.
base::URL CHMDocument::mhtExtrationURL() {
  base::MutexLock guard(mhtMutex_);
  if (!mhtExtrationURL_)
    mhtExtrationURL_ = base::URL::fileURLWithPath((fs::path(wpj_appLibraryURL().path()) / kCHMMHTRootFolderName).string());
  return *mhtExtrationURL_;
}

std::optional<base::URL> CHMDocument::mhtBookFolderURL() {
  auto identifier = uniqueID();
  if (!identifier) return std::nullopt;
  auto folder = CHMMHTBookFolder(mhtExtrationURL().path(), *identifier);
  if (!folder) return std::nullopt;
  return base::URL::fileURLWithPath(folder->string());
}

// Every unpacked-page look-up goes through these folders, which come from the Library root, the
// caches folder, the identifier and the page path; only uniqueID takes the document lock here.
std::optional<CHMMHTFolders> CHMDocument::mhtFoldersForPage(std::string_view path) {
  auto identifier = uniqueID();
  if (!identifier) return std::nullopt;
  return CHMMHTFolders::forPage(mhtExtrationURL().path(), wpj_appCachesURL().path(), *identifier, path);
}

std::optional<std::string> CHMDocument::pathForExtractedMHT(std::string_view path) {
  auto folders = mhtFoldersForPage(path);
  if (!folders) return std::nullopt;
  return folders->pageFile.string();
}

// The error_code overload makes a missing folder answer false instead of throwing.
bool CHMDocument::isMHTAvailableAtPath(std::string_view path) {
  auto folders = mhtFoldersForPage(path);
  std::error_code ec;
  return folders && fs::is_regular_file(folders->pageFile, ec);
}

std::optional<base::Data> CHMDocument::mhtPageDataForPath(std::string_view path) {
  auto folders = mhtFoldersForPage(path);
  if (!folders) return std::nullopt;
  return base::files::readWholeFile(folders->pageFile, kCHMMaxObjectLength);
}

// A part file is found by CHMMHTPartFile on its own path, not through the page's folders.
std::optional<base::Data> CHMDocument::mhtPartDataForPath(std::string_view path) {
  auto identifier = uniqueID();
  if (!identifier) return std::nullopt;
  auto file = CHMMHTPartFile(mhtExtrationURL().path(), *identifier, path);
  if (!file) return std::nullopt;
  return base::files::readWholeFile(*file, kCHMMaxObjectLength);
}

// A concurrency of one keeps unpacks strictly one after another; the queue is made lazily under
// mhtMutex_, so racing first calls share one queue.
std::shared_ptr<dispatch::OperationQueue> CHMDocument::mhtOperationQueue() {
  base::MutexLock guard(mhtMutex_);
  if (!mhtQueue_) {
    mhtQueue_ = dispatch::OperationQueue::create("CHMDocument.mht");
    mhtQueue_->setMaxConcurrentOperationCount(1);
  }
  return mhtQueue_;
}

// Cancelling before adding leaves at most the newest request waiting.
void CHMDocument::loadMHTAtPath(std::string_view path, CHMMHTAvailableBlock availableBlock) {
  auto queue = mhtOperationQueue();
  queue->cancelAllOperations();
  // The queued work must not keep the book open: a document that goes away drops it.
  std::weak_ptr<CHMDocument> weakSelf = weak_from_this();
  queue->addOperationWithBlock([weakSelf, objectPath = std::string(path), block = std::move(availableBlock)] {
    // When the document is gone the operation does nothing, and the block never runs.
    if (auto self = weakSelf.lock()) self->unpackMHT(objectPath, block);
  });
}

void CHMDocument::cancelLoadMHT() {
  base::MutexLock guard(mhtMutex_);
  if (mhtQueue_) mhtQueue_->cancelAllOperations();
}

void CHMDocument::unpackMHT(const std::string& path, const CHMMHTAvailableBlock& availableBlock) {
  // The block and path are copied into the main-queue closure because the references here end with
  // the operation.
  auto callBack = [&] {
    if (availableBlock) dispatch::Queue::main().async([availableBlock, path] { availableBlock(path); });
  };
  auto folders = mhtFoldersForPage(path);
  if (!folders) return callBack();
  std::error_code ec;
  // A page already unpacked returns without calling back, as the header promises.
  if (fs::is_regular_file(folders->pageFile, ec)) return;

  // A staging folder left by an interrupted or failed unpack is emptied, never reused as it is.
  fs::remove_all(folders->stagingFolder, ec);
  fs::create_directories(folders->stagingFolder, ec);
  fs::create_directories(folders->rawCopy.parent_path(), ec);
  // The copy is opened for appending, so a leftover raw file would put stale bytes before the new
  // ones.
  fs::remove(folders->rawCopy, ec);
  bool unpacked = extractRawDataToFile(folders->rawCopy.string(), path);
  if (unpacked) {
    addSkipBackupAttributeToItemAtURL(base::URL::fileURLWithPath(folders->rawCopy.string()));
    unpacked = CHMMHTMLUnpacker::unpack(folders->rawCopy, folders->stagingFolder, folders->digest,
                                        folders->partsFolderName);
  }
  // Only a complete page becomes available, in one move; a failed one leaves nothing behind, so the
  // next request tries again.
  bool moved = false;
  // Success also needs the page file, named by the digest, to exist in staging; the unpacker's
  // answer alone is not enough.
  if (unpacked && fs::is_regular_file(folders->stagingFolder / folders->digest, ec)) {
    std::error_code moveError;
    // The old page folder is removed first because a rename onto a non-empty directory fails.
    fs::remove_all(folders->pageFolder, moveError);
    fs::rename(folders->stagingFolder, folders->pageFolder, moveError);
    moved = !moveError;
  }
  if (!moved) fs::remove_all(folders->stagingFolder, ec);
  callBack();
}

// The gate is waited on before any lock is taken. The name and slices are looked up under one hold
// of lock_, then each slice read takes lock_ again, so a long copy never holds it throughout.
bool CHMDocument::extractRawDataToFile(const std::string& filePath, std::string_view objectPath) {
  if (readGate_ && !readGate_->waitForPath(objectPath)) return false;
  std::optional<CHMObjectSlices> slices;
  {
    base::MutexLock guard(lock_);
    std::optional<std::string> path(objectPath);
    // "/" stands for the book's home page, resolved under the same lock.
    if (path == "/") path = homePathLocked();
    auto name = path ? container_->nameOfObjectAtPath(*path) : std::nullopt;
    if (name) slices = container_->slicesOfObjectNamed(*name);
  }
  if (!slices) return false;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filePath.c_str(), "ab"));
  if (!file) return false;
  bool copied = CHMCopyInSlices(
      slices->length,
      [&](std::uint64_t offset, unsigned char* buffer, std::uint64_t length) {
        base::MutexLock guard(lock_);  // a slice at a time, so pages are served between slices
        return slices->readAt(offset, buffer, length);
      },
      [&](const unsigned char* buffer, std::uint64_t length) {
        return std::fwrite(buffer, 1, length, file.get()) == length;
      });
  // The handle is released so the deleter cannot close it twice, and a failed close counts as
  // failure because buffered writes can fail only then.
  return std::fclose(file.release()) == 0 && copied;
}
