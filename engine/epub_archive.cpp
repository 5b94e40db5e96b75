/*
 * Opens an EPUB's ZIP archive only when libzip's listing matches a separately parsed directory
 * entry for entry. It then answers entry sizes from that table and reads whole entries with their
 * length and checksum checked. Instances come only from open, which fills the name index and entry
 * table that every later look-up uses.
 */
#include "engine/epub_archive.h"

#include <zip.h>

#include "engine/file_bytes.h"

namespace {

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

void EPUBArchive::ZipCloser::operator()(zip* archive) const { zip_discard(archive); }

std::unique_ptr<EPUBArchive> EPUBArchive::open(const std::string& filePath) {
  auto file = CHMFileBytes::open(filePath);
  if (!file) return nullptr;
  auto entries = CHMReadUnambiguousZipDirectory(*file);
  if (!entries) return nullptr;
  int error = 0;
  // Built with new because the constructor is private; on any later failure the unique_ptr closes
  // the libzip handle.
  std::unique_ptr<EPUBArchive> archive(new EPUBArchive);
  archive->zip_.reset(zip_open(filePath.c_str(), ZIP_RDONLY, &error));
  if (!archive->zip_ || zip_get_num_entries(archive->zip_.get(), 0) != static_cast<zip_int64_t>(entries->size()))
    return nullptr;
  // libzip must list the very entries read above, in the same order.
  for (zip_uint64_t i = 0; i < entries->size(); ++i) {
    const CHMZipEntry& entry = (*entries)[i];
    zip_stat_t stat;
    zip_stat_init(&stat);
    // ZIP_FL_ENC_RAW yields the stored name bytes, so names compare exactly as the separate
    // directory parse read them.
    if (zip_stat_index(archive->zip_.get(), i, ZIP_FL_ENC_RAW, &stat) != 0 || !stat.name || stat.name != entry.name ||
        stat.size != entry.size || stat.comp_size != entry.compressedSize || stat.crc != entry.crc ||
        stat.comp_method != entry.method)
      return nullptr;
    archive->index_.emplace(entry.name, i);
  }
  archive->entries_ = std::move(*entries);
  return archive;
}

std::optional<std::uint64_t> EPUBArchive::sizeOfEntry(const std::string& name) const {
  auto it = index_.find(name);
  if (it == index_.end()) return std::nullopt;
  return entries_[it->second].size;
}

std::optional<base::Data> EPUBArchive::readEntry(const std::string& name) {
  auto it = index_.find(name);
  // The stated size is checked before the buffer is allocated.
  if (it == index_.end() || entries_[it->second].size > kCHMMaxObjectLength) return std::nullopt;
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip_.get(), it->second, 0));
  if (!file) return std::nullopt;
  base::Data bytes(static_cast<size_t>(entries_[it->second].size));
  size_t done = 0;
  while (done < bytes.size()) {
    zip_int64_t n = zip_fread(file.get(), bytes.data() + done, bytes.size() - done);
    // A stream that ends before the stated size fails rather than returning a short entry.
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  // Reading to the end lets libzip compare the checksum; a stream longer than stated fails too.
  char extra;
  if (zip_fread(file.get(), &extra, 1) != 0) return std::nullopt;
  // Released first so the closer does not close the file a second time; a nonzero result fails the
  // read.
  if (zip_fclose(file.release()) != 0) return std::nullopt;
  return bytes;
}
