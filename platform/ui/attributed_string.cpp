/*
 * Keeps the text with a list of attribute runs and edits it by splitting runs at a range's edges,
 * rewriting the pieces inside and merging neighbours that end up equal. setAttributes and
 * addAttributes both go through changeRange and differ only in the function applied to the pieces
 * inside the range. append shifts the other string's runs by this string's length. Every edit ends
 * in coalesce, so two neighbouring runs with equal attributes never stay apart.
 */
#include "platform/ui/attributed_string.h"

#include <algorithm>

#include "platform/base/strings.h"

namespace ui {

TextAttributes TextAttributes::merged(const TextAttributes& other) const {
  TextAttributes t = *this;
  // Only the set fields of other win: a null font, empty optionals and an underline of None keep
  // this value, so a merge can add an underline but not remove one.
  if (other.font) t.font = other.font;
  if (other.foregroundColor) t.foregroundColor = other.foregroundColor;
  if (other.backgroundColor) t.backgroundColor = other.backgroundColor;
  if (other.underlineStyle != UnderlineStyle::None) t.underlineStyle = other.underlineStyle;
  if (other.paragraphStyle) t.paragraphStyle = other.paragraphStyle;
  return t;
}

AttributedString::AttributedString(std::string text, TextAttributes attributes)
    : text_(std::move(text)), length_(base::utf16Length(text_)) {
  // An empty text keeps no runs, so attributesAtIndex answers default attributes for any index.
  if (length_ > 0) runs_.push_back({{0, length_}, std::move(attributes)});
}

TextAttributes AttributedString::attributesAtIndex(std::size_t index) const {
  for (const auto& run : runs_) {
    // A linear scan; an index at or past the end matches no run and falls through to default
    // attributes.
    if (index >= run.range.location && index < run.range.end()) return run.attributes;
  }
  return {};
}

template <class Change>
void AttributedString::changeRange(TextRange range, Change change) {
  // The range is clipped to the text: with length 5, {3, 10} becomes 3..5, and {7, 2} becomes 5..5
  // and changes nothing.
  std::size_t from = std::min(range.location, length_), to = std::min(range.end(), length_);
  if (from >= to) return;
  std::vector<AttributeRun> result;
  for (const auto& run : runs_) {
    std::size_t a = run.range.location, b = run.range.end();
    if (b <= from || a >= to) {
      result.push_back(run);
      continue;
    }
    // A run over 0..10 changed over 3..6 becomes 0..3 with the old attributes, 3..6 changed and
    // 6..10 old.
    if (a < from) result.push_back({{a, from - a}, run.attributes});
    std::size_t s = std::max(a, from), e = std::min(b, to);
    result.push_back({{s, e - s}, change(run.attributes)});
    if (b > to) result.push_back({{to, b - to}, run.attributes});
  }
  runs_ = std::move(result);
  coalesce();
}

void AttributedString::setAttributes(const TextAttributes& attributes, TextRange range) {
  changeRange(range, [&](const TextAttributes&) { return attributes; });
}

void AttributedString::addAttributes(const TextAttributes& attributes, TextRange range) {
  changeRange(range, [&](const TextAttributes& old) { return old.merged(attributes); });
}

void AttributedString::append(const AttributedString& other) {
  std::size_t offset = length_;
  text_ += other.text_;
  length_ += other.length_;
  for (auto run : other.runs_) {
    run.range.location += offset;
    runs_.push_back(std::move(run));
  }
  coalesce();
}

void AttributedString::coalesce() {
  std::vector<AttributeRun> result;
  for (auto& run : runs_) {
    // Merging only adds lengths, which relies on the runs being in order without gaps.
    if (!result.empty() && result.back().attributes == run.attributes) result.back().range.length += run.range.length;
    else result.push_back(std::move(run));
  }
  runs_ = std::move(result);
}

}  // namespace ui
