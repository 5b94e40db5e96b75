#pragma once
// A one-line editable text: placeholder, font, border, clear button, a delegate asked before and
// told after editing, and the editing control events. Typing arrives through simulate... calls.
#include <memory>
#include <string>

#include "platform/ui/attributed_string.h"
#include "platform/ui/control.h"
#include "platform/ui/font.h"
#include "platform/ui/text_holder.h"

namespace ui {

class TextField;

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall, Continue };

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  // The range (UTF-16) and its replacement; false keeps the text as it is.
  virtual bool textFieldShouldChangeCharactersInRange(TextField&, TextRange range, const std::string& replacement) {
    return true;
  }
  virtual bool textFieldShouldClear(TextField&) { return true; }
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

class TextField : public TextHolder<Control> {
 public:
  static constexpr double kRoundedRectHeight = 34;
  static inline const std::string kTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

  explicit TextField(Rect frame = {});
  std::string className() const override { return "UITextField"; }

  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string text) { setProperty(placeholder_, std::move(text), "placeholder"); }
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style) { setProperty(borderStyle_, style, "borderStyle"); }
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode mode) { setProperty(clearButtonMode_, mode, "clearButtonMode"); }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { setProperty(returnKeyType_, type, "returnKeyType"); }
  // The return key is offered only while the text is not empty.
  bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
  void setEnablesReturnKeyAutomatically(bool enables) {
    setProperty(enablesReturnKeyAutomatically_, enables, "enablesReturnKeyAutomatically");
  }

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
  bool isEditing() const { return editing_; }

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // The user's typing at the end of the text, the return key and the clear button.
  void simulateTyping(const std::string& text);
  // Replaces the range (UTF-16) with the text, asking the delegate first.
  void simulateReplace(TextRange range, const std::string& text);
  // False when the key is not offered (an empty text with enablesReturnKeyAutomatically) or the
  // delegate declines.
  bool simulateReturn();
  void simulateClear();

  void touchesEnded(const Touch& touch) override;
  Size sizeThatFits(Size size) const override;

 private:
  std::string placeholder_;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  bool enablesReturnKeyAutomatically_ = false;
  std::weak_ptr<TextFieldDelegate> delegate_;
  bool editing_ = false;
};

}  // namespace ui
