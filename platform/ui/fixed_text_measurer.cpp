/*
 * Measures text with fixed per-point ratios instead of glyphs. Each UTF-16 unit advances advance_
 * times its font size, and each line is lineHeight_ times its tallest size. Lines break at
 * newlines and, when a wrapping mode has a positive maxWidth, before a piece that would overflow
 * the line.
 */
#include <algorithm>

#include "platform/base/strings.h"
#include "platform/ui/font.h"
#include "platform/ui/text_measurer.h"

namespace ui {

Size FixedTextMeasurer::sizeOfText(const AttributedString& text, const Font& font, double maxWidth, int maxLines,
                                   LineBreakMode mode) {
  std::u16string units = base::toUTF16(text.string());
  if (units.empty()) return {};
  // Sizes are indexed by UTF-16 unit, as run ranges are; a run reaching past the string is
  // clipped.
  std::vector<double> sizes(units.size(), font.pointSize());
  for (const auto& run : text.runs()) {
    if (!run.attributes.font) continue;
    for (std::size_t i = run.range.location; i < run.range.end() && i < sizes.size(); ++i) {
      sizes[i] = run.attributes.font->pointSize();
    }
  }
  struct Line {
    double width = 0, tallest = 0;
  };
  std::vector<Line> lines;
  Line line;
  double pendingSpace = 0;  // spaces at the end of a line take no width
  bool wraps = maxWidth > 0 && (mode == LineBreakMode::ByWordWrapping || mode == LineBreakMode::ByCharWrapping);
  auto newLine = [&] {
    lines.push_back(line);
    line = {};
    pendingSpace = 0;
  };
  std::size_t i = 0;
  while (i < units.size()) {
    if (units[i] == u'\n') {
      line.tallest = std::max(line.tallest, sizes[i]);
      newLine();
      ++i;
      continue;
    }
    if (units[i] == u' ') {
      // A space raises the line's height at once, but its width counts only if a later piece lands
      // on the same line.
      pendingSpace += advance_ * sizes[i];
      line.tallest = std::max(line.tallest, sizes[i]);
      ++i;
      continue;
    }
    // The next piece that may not be split: a word (or one unit with character wrapping).
    std::size_t end = i + 1;
    if (mode != LineBreakMode::ByCharWrapping) {
      while (end < units.size() && units[end] != u' ' && units[end] != u'\n') ++end;
    }
    double width = 0, tallest = 0;
    for (std::size_t k = i; k < end; ++k) width += advance_ * sizes[k], tallest = std::max(tallest, sizes[k]);
    // A piece moves to a new line only if the current line already holds something. With maxWidth
    // 30 and every unit 5 wide, "abc def" gives 15, then 15 + 5 + 15 = 35 > 30, so "def" starts a
    // second line.
    if (wraps && line.width > 0 && line.width + pendingSpace + width > maxWidth) newLine();
    if (wraps && width > maxWidth && end - i > 1) {
      // A word longer than the line breaks where it must.
      for (std::size_t k = i; k < end; ++k) {
        double w = advance_ * sizes[k];
        if (line.width > 0 && line.width + pendingSpace + w > maxWidth) newLine();
        line.width += pendingSpace + w;
        pendingSpace = 0;
        line.tallest = std::max(line.tallest, sizes[k]);
      }
    } else {
      line.width += pendingSpace + width;
      pendingSpace = 0;
      line.tallest = std::max(line.tallest, tallest);
    }
    i = end;
  }
  // The last line is always added, so text ending in a newline gets an empty final line that is
  // measured at the font's point size.
  lines.push_back(line);
  std::size_t count = maxLines > 0 ? std::min<std::size_t>(lines.size(), static_cast<std::size_t>(maxLines)) : lines.size();
  Size size;
  for (std::size_t k = 0; k < count; ++k) {
    double tallest = lines[k].tallest > 0 ? lines[k].tallest : font.pointSize();
    size.width = std::max(size.width, lines[k].width);
    size.height += lineHeight_ * tallest;
  }
  // The width is capped at maxWidth, even when a single unsplittable unit is wider.
  if (maxWidth > 0) size.width = std::min(size.width, maxWidth);
  return size;
}

FontMetrics FixedTextMeasurer::metricsOfFont(const Font& font) {
  double s = font.pointSize();
  // All four metrics scale linearly with the point size.
  return {ascender_ * s, descender_ * s, lineHeight_ * s, 0.7 * s};
}

}  // namespace ui
