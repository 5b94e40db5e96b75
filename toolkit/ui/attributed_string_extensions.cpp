/*
 * Copies the text, then lays a system yellow background over each match range the finder reports
 * in the plain string, so the caller's text keeps its own attributes untouched.
 */
#include "toolkit/ui/attributed_string_extensions.h"

#include "platform/base/text_find.h"

ui::AttributedString wpj_attributedStringMarkingMatches(const ui::AttributedString& text, std::string_view term) {
  ui::AttributedString marked = text;
  base::TextFinder finder(term);
  if (finder.isEmpty()) return marked;
  ui::TextAttributes yellow;
  yellow.backgroundColor = ui::Color::systemYellowColor();
  for (const base::Range& range : finder.rangesIn(text.string()))
    marked.addAttributes(yellow, {static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length)});
  return marked;
}
