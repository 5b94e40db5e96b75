// The program's text measurer: Pango on its FreeType backend, which finds fonts through the same
// fontconfig set the font registry fills.
#include <pango/pangoft2.h>

#include <algorithm>
#include <map>

#include "platform/base/strings.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/font.h"
#include "platform/ui/pango_text.h"
#include "platform/ui/text_measurer.h"

namespace ui {

PangoFontDescription* newPangoFontDescription(const Font& font) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, font.familyName().c_str());
  // The weight is clamped into the 100–1000 range PangoWeight spans.
  pango_font_description_set_weight(d, static_cast<PangoWeight>(std::clamp<unsigned>(font.weightClass(), 100, 1000)));
  pango_font_description_set_style(d, font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // This is an absolute size in device units. At the measurer's 72 dpi, one point is one unit. The
  // result must be freed with pango_font_description_free.
  pango_font_description_set_absolute_size(d, font.pointSize() * PANGO_SCALE);
  return d;
}

std::size_t utf8OffsetOfUTF16Index(const std::string& text, std::size_t utf16Index) {
  // This is the byte length of the prefix that base::utf16Substring returns for the first
  // utf16Index UTF-16 units.
  return base::utf16Substring(text, 0, utf16Index).size();
}

Size sizeOfTextInPangoContext(PangoContext* context, const AttributedString& text, const Font& font, double maxWidth,
                              int maxLines, LineBreakMode mode) {
  dispatch::checkMainThread("text measurement");
  // Empty text measures zero without building a layout.
  if (text.string().empty()) return {};
  // Fonts registered since this context's font map last measured become visible to it.
  static std::map<PangoFontMap*, unsigned> seenGeneration;
  PangoFontMap* fontMap = pango_context_get_font_map(context);
  // A font map met for the first time reads 0 here, so it reloads once unless the generation is
  // still 0. Only fontconfig-backed maps are reloaded.
  if (auto generation = Font::registrationGeneration(); PANGO_IS_FC_FONT_MAP(fontMap) && seenGeneration[fontMap] != generation) {
    seenGeneration[fontMap] = generation;
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap));
  }
  PangoLayout* layout = pango_layout_new(context);
  // The byte length is passed explicitly, so the text is not scanned for its terminator.
  pango_layout_set_text(layout, text.string().c_str(), static_cast<int>(text.string().size()));
  PangoFontDescription* description = newPangoFontDescription(font);
  pango_layout_set_font_description(layout, description);
  // Pango copies the description into the layout, so it can be freed at once.
  pango_font_description_free(description);
  PangoAttrList* attributes = pango_attr_list_new();
  for (const auto& run : text.runs()) {
    if (!run.attributes.font) continue;
    PangoAttribute* a = pango_attr_font_desc_new(newPangoFontDescription(*run.attributes.font));
    // Run ranges count UTF-16 units, but Pango attributes index UTF-8 bytes, so both ends are
    // converted.
    a->start_index = static_cast<guint>(utf8OffsetOfUTF16Index(text.string(), run.range.location));
    a->end_index = static_cast<guint>(utf8OffsetOfUTF16Index(text.string(), run.range.end()));
    pango_attr_list_insert(attributes, a);
  }
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  // Text wraps only with a positive width and a wrapping mode. Otherwise each paragraph stays on
  // one line. Word wrapping uses WORD_CHAR, so a word wider than the limit still breaks inside
  // itself.
  bool wraps = maxWidth > 0 && (mode == LineBreakMode::ByWordWrapping || mode == LineBreakMode::ByCharWrapping);
  if (wraps) {
    pango_layout_set_width(layout, static_cast<int>(maxWidth * PANGO_SCALE));
    pango_layout_set_wrap(layout, mode == LineBreakMode::ByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  }
  Size size;
  int count = pango_layout_get_line_count(layout);
  // Example: three lines, 20 units each at y 0, 20 and 40, with maxLines 2: the height is 40, the
  // bottom of the second line.
  if (maxLines > 0) count = std::min(count, maxLines);
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  for (int line = 0; line < count; ++line) {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    size.width = std::max(size.width, static_cast<double>(logical.width) / PANGO_SCALE);
    size.height = static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
    if (!pango_layout_iter_next_line(iter)) break;
  }
  pango_layout_iter_free(iter);
  g_object_unref(layout);
  // An unwrapped line can be wider than maxWidth, so the width is capped.
  if (maxWidth > 0) size.width = std::min(size.width, maxWidth);
  return size;
}

namespace {

class PangoTextMeasurer : public TextMeasurer {
 public:
  PangoTextMeasurer() {
    fontMap_ = pango_ft2_font_map_new();
    // At 72 dpi one point equals one unit, matching the absolute sizes set in
    // newPangoFontDescription. The measurer has its own context, apart from GTK's.
    pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(fontMap_), 72, 72);
    context_ = pango_font_map_create_context(fontMap_);
  }
  ~PangoTextMeasurer() override {
    g_object_unref(context_);
    g_object_unref(fontMap_);
  }

  Size sizeOfText(const AttributedString& text, const Font& font, double maxWidth, int maxLines,
                  LineBreakMode mode) override {
    return sizeOfTextInPangoContext(context_, text, font, maxWidth, maxLines, mode);
  }

  // Metrics come from the font's own design metrics, not from Pango.
  FontMetrics metricsOfFont(const Font& font) override { return font.designMetrics(); }

 private:
  PangoFontMap* fontMap_;
  PangoContext* context_;
};

std::shared_ptr<TextMeasurer>& installed() {
  static std::shared_ptr<TextMeasurer> measurer;
  return measurer;
}

}  // namespace

// A Pango measurer is created on first use. setCurrent(nullptr) makes the next call create a fresh
// one.
TextMeasurer& TextMeasurer::current() {
  auto& measurer = installed();
  if (!measurer) measurer = std::make_shared<PangoTextMeasurer>();
  return *measurer;
}

void TextMeasurer::setCurrent(std::shared_ptr<TextMeasurer> measurer) { installed() = std::move(measurer); }

}  // namespace ui
