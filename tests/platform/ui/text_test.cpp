/*
 * Checks attribute runs over UTF-16 text, a fixed-metric measurer whose sizes can be worked by
 * hand, the Pango-backed default measurer, and a label that sizes and shrinks its text through
 * whichever measurer is current. The label test installs the fixed measurer and resets it with a
 * null pointer at the end, so later tests measure with Pango again.
 */
#include <gtest/gtest.h>

#include "platform/ui/attributed_string.h"
#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/text_measurer.h"

namespace {

using ui::AttributedString;
using ui::TextAttributes;
using ui::TextRange;

TEST(AttributedString, RunsCoverTheTextInUTF16UnitsAndMergeWhenEqual) {
  AttributedString text("Привет, 𝄞 world");  // the clef is two UTF-16 units
  EXPECT_EQ(text.length(), 16u);
  TextAttributes red{nullptr, ui::Color::systemRedColor()};
  TextAttributes underline;
  underline.underlineStyle = ui::UnderlineStyle::Single;
  text.setAttributes(red, {7, 3});
  text.addAttributes(underline, {8, 5});
  // Red covers units 7 to 9 and underline 8 to 12, so the runs are: 0-6 plain, 7 red, 8-9 red and
  // underlined, 10-12 underlined, and 13-15 plain.
  ASSERT_EQ(text.runs().size(), 5u);
  EXPECT_EQ(text.runs()[1].range, (TextRange{7, 1}));
  EXPECT_EQ(text.runs()[2].range, (TextRange{8, 2}));
  EXPECT_EQ(text.runs()[2].attributes.foregroundColor, ui::Color::systemRedColor());
  EXPECT_EQ(text.runs()[2].attributes.underlineStyle, ui::UnderlineStyle::Single);
  EXPECT_EQ(text.attributesAtIndex(12).underlineStyle, ui::UnderlineStyle::Single);
  EXPECT_EQ(text.attributesAtIndex(13), TextAttributes{});
  text.setAttributes({}, {0, 100});  // clipped to the text; all runs alike become one
  EXPECT_EQ(text.runs().size(), 1u);
}

TEST(TextMeasurement, FixedMetricsWrapAtSpacesAndLimitLines) {
  ui::FixedTextMeasurer fixed;  // 0.5 em per unit, 1.2 em lines
  auto font = ui::Font::systemFontOfSize(10);
  AttributedString text("aaaa bbbb cc");
  EXPECT_EQ(fixed.sizeOfText(text, *font, 0, 0, ui::LineBreakMode::ByWordWrapping), (ui::Size{60, 12}));
  // At 45, nine units fit per line: "aaaa bbbb" fills the first line exactly and "cc" takes a
  // second.
  EXPECT_EQ(fixed.sizeOfText(text, *font, 45, 0, ui::LineBreakMode::ByWordWrapping), (ui::Size{45, 24}));
  // At 20, only four units fit, so each word gets its own line: 3 lines, 36 tall. The next call
  // caps this at 2 lines.
  EXPECT_EQ(fixed.sizeOfText(text, *font, 20, 0, ui::LineBreakMode::ByWordWrapping).height, 36);
  EXPECT_EQ(fixed.sizeOfText(text, *font, 20, 2, ui::LineBreakMode::ByWordWrapping).height, 24);
  // Character wrapping splits "aaaaaa" into three lines of two units.
  EXPECT_EQ(fixed.sizeOfText(AttributedString("aaaaaa"), *font, 10, 0, ui::LineBreakMode::ByCharWrapping).height, 36);
  EXPECT_EQ(fixed.metricsOfFont(*font).descender, -3);
}

// The program's own measurer lays text out with Pango on the installed fonts.
TEST(TextMeasurement, PangoMeasuresGrowingTextAndWrapsItAndFontsReportTheirMetrics) {
  // A null pointer brings back the default measurer, which is the Pango one this test needs.
  ui::TextMeasurer::setCurrent(nullptr);
  auto font = ui::Font::systemFontOfSize(17);
  auto& pango = ui::TextMeasurer::current();
  ui::Size one = pango.sizeOfText(AttributedString("Tomelet"), *font, 0, 1, ui::LineBreakMode::ByTruncatingTail);
  ui::Size two = pango.sizeOfText(AttributedString("Tomelet Tomelet"), *font, 0, 1, ui::LineBreakMode::ByTruncatingTail);
  EXPECT_GT(one.width, 30);
  EXPECT_GT(two.width, 2 * one.width);
  EXPECT_GT(one.height, 15);
  // One word's width plus 5 leaves no room for the second word, so the text wraps to a second
  // line.
  ui::Size wrapped = pango.sizeOfText(AttributedString("Tomelet Tomelet"), *font, one.width + 5, 0,
                                      ui::LineBreakMode::ByWordWrapping);
  EXPECT_LE(wrapped.width, one.width + 5);
  EXPECT_GT(wrapped.height, 1.8 * one.height);
  EXPECT_EQ(pango.sizeOfText(AttributedString("Tomelet Tomelet"), *font, one.width + 5, 1,
                             ui::LineBreakMode::ByTruncatingTail).height, one.height);
  EXPECT_LT(font->descender(), 0);
  EXPECT_GT(font->ascender(), 10);
  auto bold = ui::Font::boldSystemFontOfSize(17);
  EXPECT_GE(bold->weightClass(), 600u);
  EXPECT_EQ(ui::Font::preferredFontForTextStyle(ui::TextStyle::Caption1, ui::ContentSizeCategory::Large)->pointSize(), 12);
  EXPECT_EQ(ui::Font::preferredFontForTextStyle(ui::TextStyle::Body, ui::ContentSizeCategory::ExtraExtraExtraLarge)->pointSize(), 23);
}

TEST(TextMeasurement, ALabelSizesToItsTextAndShrinksItsFontNoFurtherThanAllowed) {
  ui::TextMeasurer::setCurrent(std::make_shared<ui::FixedTextMeasurer>());
  auto label = std::make_shared<ui::Label>();
  label->setFont(ui::Font::systemFontOfSize(10));
  label->setText("abcdefghij");  // 50 wide
  EXPECT_EQ(label->sizeThatFits({}), (ui::Size{50, 12}));
  // One line sized to fit after its text grew takes the whole text, not its shorter text's width.
  label->setText("abcd");
  label->sizeToFit();
  label->setText("abcdefghij");
  label->sizeToFit();
  EXPECT_EQ(label->frame().size, (ui::Size{50, 12}));
  label->setNumberOfLines(0);
  // With unlimited lines, a width of 25 holds five units per line, so the text becomes "abcde" and
  // "fghij", 24 tall.
  EXPECT_EQ(label->sizeThatFits({25, 0}), (ui::Size{25, 24}));
  label->setNumberOfLines(1);
  label->setFrame({{0, 0}, {25, 12}});
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.8);
  // The text is 50 wide, so fitting 25 would need a factor of 0.5. The 0.8 minimum stops the font
  // at 8 pt.
  EXPECT_DOUBLE_EQ(label->displayedFontSize(), 8);
  label->setFrame({{0, 0}, {45, 12}});
  // At 45 wide the factor is 0.9, above the minimum, so the font is 9 pt.
  EXPECT_DOUBLE_EQ(label->displayedFontSize(), 9);
  ui::TextMeasurer::setCurrent(nullptr);
}

}  // namespace
