/*
 * Sets an X11 window's bounding shape from rectangles given in window pixels. It does nothing for
 * surfaces that are not on an X11 display, which get no window id.
 */
#include "platform/gtk/x11.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/x11/gdkx.h>

namespace gtk {

unsigned long x11WindowOf(GdkSurface* surface) {
  // Both a null surface and a non-X11 surface give 0, which setX11WindowShape treats as nothing to
  // do.
  return surface && GDK_IS_X11_SURFACE(surface) ? gdk_x11_surface_get_xid(surface) : 0;
}

bool isX11Display(GdkDisplay* display) { return display && GDK_IS_X11_DISPLAY(display); }

void setX11WindowShape(GdkSurface* surface, const std::vector<ShapeRect>& area) {
  unsigned long window = x11WindowOf(surface);
  if (!window) return;
  std::vector<XRectangle> rectangles;
  rectangles.reserve(area.size());
  for (const auto& r : area) {
    rectangles.push_back({static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                          static_cast<unsigned short>(r.height)});
  }
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  // Nothing drawn is a picture not yet made, not an invisible window: the whole window then.
  if (rectangles.empty()) return XShapeCombineMask(display, window, ShapeBounding, 0, 0, 0, ShapeSet);
  // YXBanded tells the server the rectangles come sorted in rows, top to bottom and left to right,
  // as the header requires of callers.
  XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, rectangles.data(), static_cast<int>(rectangles.size()),
                          ShapeSet, YXBanded);
}

}  // namespace gtk
