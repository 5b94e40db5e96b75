#pragma once
// X11 alone: its headers define names (None, Status...) that the model uses, so they stay in here.
#include <gdk/gdk.h>

#include <vector>

namespace gtk {

// The X window of a surface on an X11 display; 0 on any other.
unsigned long x11WindowOf(GdkSurface* surface);
bool isX11Display(GdkDisplay* display);

// A rectangle of a window's shape, in the window's pixels.
struct ShapeRect {
  int x, y, width, height;
};
// Cuts the surface's X window to the rectangles (in rows, top to bottom and left to right): what lies
// outside shows what is below it. No rectangles give the whole window back.
void setX11WindowShape(GdkSurface* surface, const std::vector<ShapeRect>& area);

}  // namespace gtk
