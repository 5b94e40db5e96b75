/*
 * Declares a scrolling text view that holds text through TextHolder and takes focus through the
 * ScrollView responder methods. A weakly held delegate is asked before editing begins and before
 * each change, and is told when editing begins, when it ends and when the text changes. Editable
 * and selectable flags decide whether the view can take focus at all. The selected range is a
 * plain stored value that simulated edits move to the caret.
 */
#pragma once
// Scrolling, multi-line text, editable or read-only, with a delegate told of edits. Typing arrives
// through simulate... calls.
#include <memory>
#include <string>

#include "platform/ui/attributed_string.h"
#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_holder.h"

namespace ui {

class TextView;

// Each hook has a permissive default, so a delegate overrides only the ones it needs.
class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual void textViewDidEndEditing(TextView&) {}
  // Returning false vetoes a simulated replace before any text or selection changes.
  virtual bool textViewShouldChangeTextInRange(TextView&, TextRange range, const std::string& replacement) { return true; }
  virtual void textViewDidChange(TextView&) {}
};

// Its text, font, colour and alignment come from TextHolder, and its scrolling and responder
// behaviour from ScrollView.
class TextView : public TextHolder<ScrollView> {
 public:
  explicit TextView(Rect frame = {});
  std::string className() const override { return "UITextView"; }

  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { setProperty(editable_, editable, "editable"); }
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable) { setProperty(selectable_, selectable, "selectable"); }
  EdgeInsets textContainerInset() const { return textContainerInset_; }
  void setTextContainerInset(EdgeInsets inset);
  TextRange selectedRange() const { return selectedRange_; }
  // The range is stored as given, in UTF-16 units, and is not checked against the text.
  void setSelectedRange(TextRange range) { setProperty(selectedRange_, range, "selectedRange"); }

  // The delegate is held weakly, so this returns null once its owner releases it.
  std::shared_ptr<TextViewDelegate> delegate() const { return textDelegate_.lock(); }
  void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { textDelegate_ = std::move(delegate); }
  bool isEditing() const { return editing_; }

  // A view that is neither editable nor selectable refuses focus.
  bool canBecomeFirstResponder() const override { return editable_ || selectable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  void simulateTyping(const std::string& text);
  void simulateReplace(TextRange range, const std::string& text);

  // The text's height for the width (the insets included).
  Size sizeThatFits(Size size) const override;

 private:
  bool editable_ = true, selectable_ = true;
  // The fields run top, left, bottom, right: 8 points above and below the text and none at the
  // sides.
  EdgeInsets textContainerInset_{8, 0, 8, 0};
  TextRange selectedRange_;
  std::weak_ptr<TextViewDelegate> textDelegate_;
  // This is true only between a successful becomeFirstResponder on an editable view and the
  // matching resign.
  bool editing_ = false;
};

}  // namespace ui
