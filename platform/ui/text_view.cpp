/*
 * Moves a multi-line text view into and out of editing as it gains and loses first responder,
 * asking and telling its delegate at each step. It also applies simulated edits through the same
 * delegate checks a real edit would pass, and measures the text's height for a given width.
 * Editing state is tracked in editing_, which only an editable view sets.
 */
#include "platform/ui/text_view.h"

#include <cmath>

#include "platform/base/strings.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/window.h"

namespace ui {

// Text starts in the 12-point system font; the frame goes on to the ScrollView base.
TextView::TextView(Rect frame) : TextHolder(12, frame) {}

void TextView::setTextContainerInset(EdgeInsets inset) { setProperty(textContainerInset_, inset, "textContainerInset"); }

// A view that is selectable but not editable can become first responder, but it never enters
// editing and the delegate is not asked.
bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  auto d = delegate();
  // A view outside a window cannot take focus.
  if (!canBecomeFirstResponder() || !window()) return false;
  if (editable_ && d && !d->textViewShouldBeginEditing(*this)) return false;
  // The base class must accept before editing starts, so a refusal there leaves the editing flag
  // and the delegate untouched.
  if (!ScrollView::becomeFirstResponder()) return false;
  if (editable_) {
    setProperty(editing_, true, "editing");
    if (d) d->textViewDidBeginEditing(*this);
    postKeyboardFrameChange(*window());
  }
  return true;
}

// If the base class refuses to resign, the view stays editing. The window is checked again here
// because the view may already have left it.
bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (!ScrollView::resignFirstResponder()) return false;
  if (editing_) {
    setProperty(editing_, false, "editing");
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    if (auto w = window()) postKeyboardFrameChange(*w);
  }
  return true;
}

// Clamps the range to the text in UTF-16 units: with "hello" (5 units), {3, 10} becomes {3, 2} and
// replaces "lo", and {9, 0} becomes {5, 0} and appends. The caret then lands just after the
// replacement. A read-only view or a delegate veto leaves text and selection unchanged.
void TextView::simulateReplace(TextRange range, const std::string& replacement) {
  if (!editable_) return;
  const std::string& current = text();
  std::size_t length = base::utf16Length(current);
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  auto d = delegate();
  if (d && !d->textViewShouldChangeTextInRange(*this, range, replacement)) return;
  setText(base::utf16Substring(current, 0, range.location) + replacement +
          base::utf16Substring(current, range.end(), length - range.end()));
  setSelectedRange({range.location + base::utf16Length(replacement), 0});
  if (d) d->textViewDidChange(*this);
}

// Typing always appends at the end, whatever the selection is.
void TextView::simulateTyping(const std::string& text) { simulateReplace({base::utf16Length(this->text()), 0}, text); }

// Measures with no line limit and word wrapping, inside the width left after the side insets. The
// height is at least one line of the font, so empty text still takes one line. With the default
// 8-point top and bottom insets and a line height of 14.3, the result is ceil(14.3 + 16) = 31. The
// width is returned unchanged.
Size TextView::sizeThatFits(Size size) const {
  double width = std::max(0.0, size.width - textContainerInset_.left - textContainerInset_.right);
  Size text = TextMeasurer::current().sizeOfText(attributedText(), *font(), width, 0, LineBreakMode::ByWordWrapping);
  double height = std::max(text.height, font()->lineHeight());
  return {size.width, std::ceil(height + textContainerInset_.top + textContainerInset_.bottom)};
}

}  // namespace ui
