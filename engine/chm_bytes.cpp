/*
 * Bounds-checked little-endian readers over a byte buffer: each checks the bytes left after the
 * offset before touching any, and gives none rather than reading past the end.
 */
#include "engine/chm_bytes.h"

#include <algorithm>

std::optional<std::uint16_t> chm_uint16ByOffset(const base::Data& data, std::uint64_t offset) {
  // The offset is tested first so that data.size() - offset cannot wrap; offset 9 on 10 bytes
  // leaves 1, fewer than 2, so none.
  if (offset > data.size() || data.size() - offset < 2) return std::nullopt;
  return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

std::optional<std::uint64_t> chm_uint32ByOffset(const base::Data& data, std::uint64_t offset) {
  if (offset > data.size() || data.size() - offset < 4) return std::nullopt;
  std::uint64_t value = 0;
  // The highest byte goes in first and is shifted up, so bytes 01 02 03 04 give 0x04030201.
  for (int i = 3; i >= 0; --i) value = (value << 8) | data[offset + i];
  return value;
}

std::optional<std::string> chm_stringByOffset(const base::Data& data, std::uint64_t offset,
                                              base::StringEncoding encoding) {
  if (offset >= data.size()) return std::nullopt;
  auto begin = data.begin() + static_cast<std::ptrdiff_t>(offset);
  auto end = std::find(begin, data.end(), std::uint8_t{0});
  if (end == data.end()) return std::nullopt;
  return base::decodeString(std::string_view(reinterpret_cast<const char*>(&*begin), end - begin), encoding);
}
