#include "platform/gtk/x11.h"

#include <gdk/x11/gdkx.h>

namespace gtk {

unsigned long x11WindowOf(GdkSurface* surface) {
  return surface && GDK_IS_X11_SURFACE(surface) ? gdk_x11_surface_get_xid(surface) : 0;
}

}  // namespace gtk
