#pragma once
// Archives are read, inflated and written in pieces of this size.
#include <cstddef>

namespace archive {

inline constexpr std::size_t kPieceSize = 1 << 20;

}  // namespace archive
