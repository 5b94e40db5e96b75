#include "engine/epub_archive.h"

#include <minizip/unzip.h>

std::unique_ptr<EPUBArchive> EPUBArchive::open(const std::string& filePath) {
  unzFile zip = unzOpen64(filePath.c_str());
  if (!zip) return nullptr;
  std::unique_ptr<EPUBArchive> archive(new EPUBArchive);
  archive->zip_ = zip;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    char name[1024];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return nullptr;
    if (info.size_filename >= sizeof name) continue;  // longer than any name a book needs
    archive->sizes_.emplace(name, info.uncompressed_size);
  }
  return archive;
}

EPUBArchive::~EPUBArchive() {
  if (zip_) unzClose(static_cast<unzFile>(zip_));
}

std::optional<std::uint64_t> EPUBArchive::sizeOfEntry(const std::string& name) const {
  auto it = sizes_.find(name);
  if (it == sizes_.end()) return std::nullopt;
  return it->second;
}

std::optional<base::Data> EPUBArchive::readEntry(const std::string& name) {
  auto size = sizeOfEntry(name);
  if (!size || *size > kCHMMaxObjectLength) return std::nullopt;
  unzFile zip = static_cast<unzFile>(zip_);
  if (unzLocateFile(zip, name.c_str(), 1) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) return std::nullopt;
  base::Data bytes(static_cast<size_t>(*size));
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    int n = unzReadCurrentFile(zip, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // A CRC mismatch or a stated size that the stream does not match is reported at close.
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  if (!ok) return std::nullopt;
  return bytes;
}
