/*
 * Streams `size` bytes from readAt to write through one reused buffer of at most `sliceSize`
 * bytes, slice by slice in offset order. It gives false at the first short read or failed write.
 */
#include "engine/sliced_copy.h"

#include <algorithm>
#include <memory>
#include <new>

bool CHMCopyInSlices(std::uint64_t size, const std::function<std::uint64_t(std::uint64_t, unsigned char*, std::uint64_t)>& readAt,
                     const std::function<bool(const unsigned char*, std::uint64_t)>& write, std::uint64_t sliceSize) {
  // A zero size or zero slice size gives false.
  if (size == 0 || sliceSize == 0) return false;
  // nothrow allocation turns a failed buffer into false rather than an exception.
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[std::min(size, sliceSize)]);
  if (!buffer) return false;
  for (std::uint64_t offset = 0; offset < size; offset += sliceSize) {
    std::uint64_t length = std::min(sliceSize, size - offset);
    if (readAt(offset, buffer.get(), length) != length) return false;
    if (!write(buffer.get(), length)) return false;
  }
  return true;
}
