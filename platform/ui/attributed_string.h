#pragma once
// Text with attributes over ranges counted in UTF-16 units (as the platform counts characters): font,
// colour, background, underline and paragraph style. The runs cover the whole text, in order, without gaps.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/color.h"

namespace ui {

class Font;

enum class UnderlineStyle { None = 0, Single = 1, Thick = 2, Double = 9 };
enum class LineBreakMode { ByWordWrapping, ByCharWrapping, ByClipping, ByTruncatingHead, ByTruncatingTail, ByTruncatingMiddle };

// How the lines of a paragraph break.
struct ParagraphStyle {
  LineBreakMode lineBreakMode = LineBreakMode::ByWordWrapping;
  friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

struct TextAttributes {
  std::shared_ptr<Font> font;
  std::optional<Color> foregroundColor;
  std::optional<Color> backgroundColor;
  UnderlineStyle underlineStyle = UnderlineStyle::None;
  std::optional<ParagraphStyle> paragraphStyle;
  // The attributes of `other` that are set, laid over these.
  TextAttributes merged(const TextAttributes& other) const;
  friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

struct TextRange {
  std::size_t location = 0, length = 0;
  std::size_t end() const { return location + length; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct AttributeRun {
  TextRange range;
  TextAttributes attributes;
  friend bool operator==(const AttributeRun&, const AttributeRun&) = default;
};

class AttributedString {
 public:
  AttributedString() = default;
  explicit AttributedString(std::string text, TextAttributes attributes = {});

  const std::string& string() const { return text_; }
  // In UTF-16 units.
  std::size_t length() const { return length_; }
  const std::vector<AttributeRun>& runs() const { return runs_; }
  TextAttributes attributesAtIndex(std::size_t index) const;

  // Replaces the attributes of the range (clipped to the text).
  void setAttributes(const TextAttributes& attributes, TextRange range);
  // Lays the set attributes over those of the range.
  void addAttributes(const TextAttributes& attributes, TextRange range);
  void append(const AttributedString& other);

  friend bool operator==(const AttributedString&, const AttributedString&) = default;

 private:
  template <class Change>
  void changeRange(TextRange range, Change change);
  void coalesce();

  std::string text_;
  std::size_t length_ = 0;
  std::vector<AttributeRun> runs_;
};

}  // namespace ui
