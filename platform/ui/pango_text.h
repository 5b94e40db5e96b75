#pragma once
// Text laid out with Pango: the program's text measurer lays it out in a context of its own, the
// presenter in GTK's, and both describe fonts and attribute runs the same way.
#include <pango/pango.h>

#include <cstddef>
#include <string>

#include "platform/ui/attributed_string.h"
#include "platform/ui/geometry.h"
#include "platform/ui/text_measurer.h"

namespace ui {

class Font;

// The font at its size in Pango units of one point each (the caller frees it).
PangoFontDescription* newPangoFontDescription(const Font& font);
// The byte offset in UTF-8 text of a UTF-16 index.
std::size_t utf8OffsetOfUTF16Index(const std::string& text, std::size_t utf16Index);

// The size `text` needs in `font` (a run's own font wins) within `maxWidth` (0: no limit), in at most
// `maxLines` lines (0: any number), laid out in the context. Fonts registered since the context last
// measured are seen first.
Size sizeOfTextInPangoContext(PangoContext* context, const AttributedString& text, const Font& font, double maxWidth,
                              int maxLines, LineBreakMode mode);

}  // namespace ui
