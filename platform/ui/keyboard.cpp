/*
 * Posts the keyboard-frame notice for a window as a zero-height frame along its bottom edge, and
 * reads such a frame back out of a notice.
 */
#include "platform/ui/keyboard.h"

#include "platform/ui/window.h"

namespace ui {

void postKeyboardFrameChange(const Window& window) {
  Rect b = window.bounds();
  base::Dictionary frame{{"x", b.minX()}, {"y", b.maxY()}, {"width", b.width()}, {"height", 0.0}};
  base::NotificationCenter::defaultCenter().post(kKeyboardWillChangeFrameNotification, nullptr,
                                                 {{kKeyboardFrameEndUserInfoKey, base::Value(frame)}});
}

std::optional<Rect> keyboardFrameEnd(const base::Notification& notification) {
  auto it = notification.userInfo.find(kKeyboardFrameEndUserInfoKey);
  // A notice without the key, or whose value is not a dictionary, gives none.
  if (it == notification.userInfo.end() || !it->second.dictionary()) return std::nullopt;
  const auto& d = *it->second.dictionary();
  auto number = [&](const char* key) {
    auto v = d.find(key);
    // A missing or non-numeric field counts as 0.
    return v != d.end() ? v->second.real().value_or(0) : 0.0;
  };
  return Rect::make(number("x"), number("y"), number("width"), number("height"));
}

}  // namespace ui
