#pragma once
// Writes a standard zip archive: entries deflated at the default level, UTF-8 names with "/", a
// folder entry for every folder, the Unix mode and the modification time of every item kept, and
// zip64 records for sizes and offsets past 4 GiB. Files are read and compressed in pieces, so memory
// stays flat whatever their size.
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/base/error.h"

namespace archive {

class ZipWriter {
 public:
  // Creates (or truncates) the archive file; none with the error when it cannot be created.
  static std::unique_ptr<ZipWriter> create(const std::filesystem::path& archive, base::Error* error = nullptr);
  // An archive not finished is closed as it stands; the caller removes it.
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // A file's contents under `name`.
  bool addFile(const std::filesystem::path& source, std::string_view name, base::Error* error = nullptr);
  // A folder entry ("name/") with the date and mode of the folder at `source`.
  bool addFolder(const std::filesystem::path& source, std::string_view name, base::Error* error = nullptr);
  // Every folder and file below `folder`, hidden ones included, named `prefix` + the path relative to
  // `folder`. Symbolic links are not followed and, like FIFOs, sockets and devices, not stored; an item
  // that vanishes while the folder is read is left out. `excludes` (relative path) leaves an item out,
  // with everything below it.
  bool addContentsOfFolder(const std::filesystem::path& folder, std::string_view prefix,
                           const std::function<bool(const std::filesystem::path&)>& excludes = nullptr,
                           base::Error* error = nullptr);
  // Writes the central directory and closes the archive; false when any of it failed to be written.
  bool finish(base::Error* error = nullptr);

 private:
  explicit ZipWriter(void* zip) : zip_(zip) {}
  bool addFileIfPresent(const std::filesystem::path& source, std::string_view name, bool vanishedIsFine,
                        base::Error* error);

  void* zip_;
};

// An archive of everything below `folder` (the folder itself is not an entry).
bool createZipArchiveOfFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                              base::Error* error = nullptr);

}  // namespace archive
