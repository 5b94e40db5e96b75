#pragma once
// Copies a large object in fixed slices so that it is never held in memory whole.
#include <cstdint>
#include <functional>

inline constexpr std::uint64_t kCHMCopySliceSize = 10 * 1024 * 1024;

// `readAt(offset, buffer, length)` answers how many bytes it read; `write(buffer, length)` whether
// all were written. True when every byte of `size` was read and written.
bool CHMCopyInSlices(std::uint64_t size, const std::function<std::uint64_t(std::uint64_t, unsigned char*, std::uint64_t)>& readAt,
                     const std::function<bool(const unsigned char*, std::uint64_t)>& write,
                     std::uint64_t sliceSize = kCHMCopySliceSize);
