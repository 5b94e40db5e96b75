#pragma once
// Byte ranges of a file and little-endian values in them, for reading a container's structures the
// way its library does. Every read is bounded: a range that is not wholly in the file reads as none.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/value.h"

class CHMFileBytes {
 public:
  // None when the file cannot be opened for reading.
  static std::optional<CHMFileBytes> open(const std::string& filePath);
  CHMFileBytes(CHMFileBytes&& other) noexcept;
  CHMFileBytes& operator=(CHMFileBytes&&) = delete;
  ~CHMFileBytes();

  std::uint64_t size() const { return size_; }
  // Exactly `length` bytes from `offset`; none when any of them lies outside the file.
  std::optional<base::Data> read(std::uint64_t offset, std::uint64_t length) const;

 private:
  CHMFileBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Little-endian unsigned values inside bytes; none when the value reaches past the end.
std::optional<std::uint64_t> CHMLittleEndian(const base::Data& bytes, std::uint64_t offset, int width);
