/*
 * Talks to the X server over one Xlib connection, opened on first use from DISPLAY and kept for
 * the life of the process. windowOnScreen and screenPixels read a window's place and the root
 * window's pixels. askWindowToClose sends a WM_DELETE_WINDOW client message and flushes it.
 */
#include "tests/support/screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testing_support {

namespace {

Display* display() {
  // A failed open stays null for the process, and every function then gives its empty answer.
  static Display* opened = XOpenDisplay(nullptr);
  return opened;
}

}  // namespace

std::optional<ScreenRect> windowOnScreen(unsigned long window) {
  Display* d = display();
  XWindowAttributes attributes;
  if (!d || !XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable) return std::nullopt;
  int x = 0, y = 0;
  Window child;
  // The window's origin in root coordinates; the size comes from its attributes.
  if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return std::nullopt;
  return ScreenRect{x, y, attributes.width, attributes.height};
}

std::vector<Rgb> screenPixels(const ScreenRect& rect) {
  std::vector<Rgb> pixels;
  Display* d = display();
  if (!d || rect.width <= 0 || rect.height <= 0) return pixels;
  // Xlib's default handler ends the process on the error a rectangle past the screen's edge raises.
  const int screen = DefaultScreen(d);
  // On a 1280-pixel-wide screen, x 1200 with width 100 ends at 1300 and gives no pixels.
  if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > DisplayWidth(d, screen) ||
      rect.y + rect.height > DisplayHeight(d, screen))
    return pixels;
  XImage* image = XGetImage(d, DefaultRootWindow(d), rect.x, rect.y, static_cast<unsigned>(rect.width),
                            static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.reserve(static_cast<std::size_t>(rect.width) * rect.height);
  for (int y = 0; y < rect.height; ++y) {
    for (int x = 0; x < rect.width; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      // Fixed shifts take the channels from bits 16, 8 and 0: with masks 0xFF0000, 0xFF00 and
      // 0xFF, pixel 0x336699 gives 51, 102, 153.
      pixels.push_back({static_cast<std::uint8_t>((p & image->red_mask) >> 16),
                        static_cast<std::uint8_t>((p & image->green_mask) >> 8),
                        static_cast<std::uint8_t>(p & image->blue_mask)});
    }
  }
  XDestroyImage(image);
  return pixels;
}

bool askWindowToClose(unsigned long window) {
  Display* d = display();
  if (!d) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, window, False, NoEventMask, &event) != 0;
  // Xlib buffers requests; the flush sends the event now rather than at the next round trip.
  XFlush(d);
  return sent;
}

}  // namespace testing_support
