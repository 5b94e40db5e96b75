#pragma once
// Decoding pictures into RGBA pixels without ever holding more than a set number of pixels: the
// picture's size is read first; a larger picture is decoded scaled down, while it is read (JPEG by
// gdk-pixbuf's scaled decoding, PNG row by row through libpng), and any other kind is refused.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/value.h"

namespace ui::decoding {

struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // not premultiplied, top row first
};

std::optional<Pixels> decodePicture(const base::Data& data, std::uint64_t maximumPixels, std::uint64_t refusedPixels);

}  // namespace ui::decoding
