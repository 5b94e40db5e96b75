/*
 * Carries a text field through editing. Becoming or resigning first responder asks the delegate,
 * switches the responder, flips the editing flag, tells the delegate, sends the begin or end event
 * and posts a keyboard frame change. Each simulated edit asks the delegate, replaces the text,
 * sends EditingChanged and posts kTextDidChangeNotification.
 */
#include "platform/ui/text_field.h"

#include <cmath>

#include "platform/base/strings.h"
#include "platform/ui/control_measurer.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/window.h"

namespace ui {

TextField::TextField(Rect frame) : TextHolder(17, frame) {}

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  auto d = delegate();
  // Nothing changes when the field is disabled, has no window or the delegate refuses.
  if (!canBecomeFirstResponder() || !window() || (d && !d->textFieldShouldBeginEditing(*this))) return false;
  if (!Control::becomeFirstResponder()) return false;
  setProperty(editing_, true, "editing");
  if (d) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidBegin);
  postKeyboardFrameChange(*window());
  return true;
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto d = delegate();
  if (d && !d->textFieldShouldEndEditing(*this)) return false;
  if (!Control::resignFirstResponder()) return false;
  setProperty(editing_, false, "editing");
  if (d) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidEnd);
  if (auto w = window()) postKeyboardFrameChange(*w);
  return true;
}

void TextField::simulateReplace(TextRange range, const std::string& replacement) {
  const std::string& current = text();
  std::size_t length = base::utf16Length(current);
  // The range is clamped into the text: with 5 UTF-16 units, {7,3} becomes {5,0} and {3,10}
  // becomes {3,2}; the delegate sees the clamped range.
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  if (auto d = delegate(); d && !d->textFieldShouldChangeCharactersInRange(*this, range, replacement)) return;
  std::string updated = base::utf16Substring(current, 0, range.location) + replacement +
                        base::utf16Substring(current, range.end(), length - range.end());
  setText(std::move(updated));
  sendActionsForControlEvents(ControlEventEditingChanged);
  base::NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
}

void TextField::simulateTyping(const std::string& text) {
  simulateReplace({base::utf16Length(this->text()), 0}, text);
}

bool TextField::simulateReturn() {
  if (enablesReturnKeyAutomatically_ && text().empty()) return false;
  auto d = delegate();
  // No delegate counts as handled; this call does not itself resign first responder.
  bool handled = !d || d->textFieldShouldReturn(*this);
  if (handled) sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
  return handled;
}

void TextField::simulateClear() {
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
  setText("");
  sendActionsForControlEvents(ControlEventEditingChanged);
  base::NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
}

void TextField::touchesEnded(const Touch& touch) {
  Control::touchesEnded(touch);
  if (touchIsInside(touch)) becomeFirstResponder();
}

Size TextField::sizeThatFits(Size size) const {
  // A measurer's answer, when there is one, wins.
  if (auto measured = ControlMeasurer::measure(*this, size)) return *measured;
  const std::string& shown = text().empty() ? placeholder_ : text();
  Size measured = TextMeasurer::current().sizeOfText(AttributedString(shown), *font(), 0, 1, LineBreakMode::ByClipping);
  // Height is the line height rounded up; a rounded-rect border adds 8, with kRoundedRectHeight as
  // the floor, so a 20.3 line gives 34; any border adds 14 to the rounded-up width.
  double height = std::ceil(font()->lineHeight());
  if (borderStyle_ == TextBorderStyle::RoundedRect) height = std::max(height + 8, kRoundedRectHeight);
  return {std::ceil(measured.width) + (borderStyle_ == TextBorderStyle::None ? 0 : 14), height};
}

}  // namespace ui
