#pragma once
// What labels, text fields and text views share: their text (plain, or attributed with runs over
// UTF-16 ranges), the font and colour of the whole, and the alignment.
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/attributed_string.h"
#include "platform/ui/font.h"

namespace ui {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

template <class Base>
class TextHolder : public Base {
 public:
  template <class... Args>
  explicit TextHolder(double defaultFontSize, Args&&... args)
      : Base(std::forward<Args>(args)...), defaultFontSize_(defaultFontSize), font_(Font::systemFontOfSize(defaultFontSize)) {}

  // Setting the text replaces the attributed text with the plain text; setting attributed text sets
  // the plain text to its characters.
  const std::string& text() const { return attributedText_.string(); }
  void setText(std::string text) { setAttributedText(AttributedString(std::move(text))); }
  const AttributedString& attributedText() const { return attributedText_; }
  void setAttributedText(AttributedString text) {
    if (text == attributedText_) return;
    bool textChanged = text.string() != attributedText_.string();
    attributedText_ = std::move(text);
    if (textChanged) this->didChange("text");
    this->didChange("attributedText");
    textDidChange();
  }

  const std::shared_ptr<Font>& font() const { return font_; }
  // None: the system font of the holder's default size.
  void setFont(std::shared_ptr<Font> font) {
    if (this->setProperty(font_, font ? std::move(font) : Font::systemFontOfSize(defaultFontSize_), "font")) textDidChange();
  }
  const Color& textColor() const { return textColor_; }
  void setTextColor(Color color) { this->setProperty(textColor_, std::move(color), "textColor"); }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { this->setProperty(alignment_, alignment, "textAlignment"); }

 protected:
  // The text or the font changed (what it measures may have).
  virtual void textDidChange() {}

 private:
  double defaultFontSize_;
  AttributedString attributedText_;
  std::shared_ptr<Font> font_;
  Color textColor_ = Color::labelColor();
  TextAlignment alignment_ = TextAlignment::Natural;
};

}  // namespace ui
