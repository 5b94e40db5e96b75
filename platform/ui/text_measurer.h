#pragma once
// The one seam through which the interface measures text: the size a text needs and the metrics of
// a font. The program's measurer lays text out with Pango on its FreeType backend (72 dpi, so one
// point is one unit); tests may install fixed metrics instead.
#include <memory>

#include "platform/ui/attributed_string.h"
#include "platform/ui/geometry.h"

namespace ui {

class Font;

struct FontMetrics {
  double ascender = 0;
  double descender = 0;  // below the baseline: negative
  double lineHeight = 0;
  double capHeight = 0;
  friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // The size the text needs in `font` (a run's own font wins) within `maxWidth` (0: no limit), in
  // at most `maxLines` lines (0: any number), whole lines only.
  virtual Size sizeOfText(const AttributedString& text, const Font& font, double maxWidth, int maxLines,
                          LineBreakMode mode) = 0;
  virtual FontMetrics metricsOfFont(const Font& font) = 0;

  // Main thread.
  static TextMeasurer& current();
  // Installs a measurer (tests); none goes back to Pango.
  static void setCurrent(std::shared_ptr<TextMeasurer> measurer);
};

// Metrics fixed as fractions of the point size, so that layouts are exact in tests: every UTF-16
// unit advances `advance` × size, a line is `lineHeight` × size high, and lines break at spaces (or
// anywhere with character wrapping) to fit the width.
class FixedTextMeasurer : public TextMeasurer {
 public:
  FixedTextMeasurer(double advance = 0.5, double lineHeight = 1.2, double ascender = 0.9, double descender = -0.3)
      : advance_(advance), lineHeight_(lineHeight), ascender_(ascender), descender_(descender) {}
  Size sizeOfText(const AttributedString& text, const Font& font, double maxWidth, int maxLines, LineBreakMode mode) override;
  FontMetrics metricsOfFont(const Font& font) override;

 private:
  double advance_, lineHeight_, ascender_, descender_;
};

}  // namespace ui
