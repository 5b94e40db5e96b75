#pragma once
// What the X server shows, and the one request a window manager would make: the root window's pixels as the server composes them (a capture that
// pieces the picture together from each window's own contents can differ), and where an X window
// lies on the screen. Xlib stays in the source file: its macros clash with the model's names.
#include <cstdint>
#include <optional>
#include <vector>

namespace testing_support {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(const ScreenRect& other) const {
    return other.x >= x && other.y >= y && other.x + other.width <= x + width && other.y + other.height <= y + height;
  }
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// None when the window is not on the screen.
std::optional<ScreenRect> windowOnScreen(unsigned long window);
// The pixels of the rectangle, row by row; empty when it cannot be read or reaches past the screen.
std::vector<Rgb> screenPixels(const ScreenRect& rect);
// Asks a top-level window to close as a window manager's close button does (WM_DELETE_WINDOW; the
// test's display has no window manager to draw one). False when the request could not be sent.
bool askWindowToClose(unsigned long window);

}  // namespace testing_support
