#pragma once
// How a table shows a section's footer title: wrapped to the table's width less an inset on either
// side, in the footnote font, as many lines as it takes; the presenter draws it the same way.
#include <memory>
#include <string>

namespace ui {

class Font;

constexpr double kSectionTitleInset = 16;
std::shared_ptr<Font> sectionFooterFont();
// The height the title's lines need at the table's width, with a margin above and below; at least
// `least`.
double heightOfSectionFooter(const std::string& title, double tableWidth, double least);

}  // namespace ui
