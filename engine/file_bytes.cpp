/*
 * Opens a regular file once and serves bounded byte ranges from it with pread, so reads at any
 * offset share one descriptor and never move a file position.
 */
#include "engine/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<CHMFileBytes> CHMFileBytes::open(const std::string& filePath) {
  int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return CHMFileBytes(fd, static_cast<std::uint64_t>(info.st_size));
}

CHMFileBytes::CHMFileBytes(CHMFileBytes&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

CHMFileBytes::~CHMFileBytes() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<base::Data> CHMFileBytes::read(std::uint64_t offset, std::uint64_t length) const {
  // The bound is checked by subtraction, so offset + length cannot wrap. For example, offset 10
  // and length 5 in a 12-byte file give 5 > 2, so the read returns none.
  if (offset > size_ || length > size_ - offset) return std::nullopt;
  base::Data bytes(static_cast<size_t>(length));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    // A short read continues from where it stopped. An error, or end of file (0) before every byte
    // arrives, yields none.
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  return bytes;
}

std::optional<std::uint64_t> CHMLittleEndian(const base::Data& bytes, std::uint64_t offset, int width) {
  if (offset > bytes.size() || bytes.size() - offset < static_cast<std::uint64_t>(width)) return std::nullopt;
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[offset + static_cast<std::uint64_t>(i)];
  return value;
}
