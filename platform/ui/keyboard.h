#pragma once
// The on-screen keyboard of the phone has no desktop counterpart; a text input that takes the focus
// posts the platform's keyboard-frame notice with a zero-height frame at its window's bottom (and the
// same when it lets go), so screens that lay out around a keyboard keep working unchanged.
#include <optional>
#include <string>

#include "platform/base/notification_center.h"
#include "platform/ui/geometry.h"

namespace ui {

class Window;

inline const std::string kKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
// The frame in window coordinates, as a dictionary of "x", "y", "width" and "height".
inline const std::string kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

void postKeyboardFrameChange(const Window& window);
std::optional<Rect> keyboardFrameEnd(const base::Notification& notification);

}  // namespace ui
