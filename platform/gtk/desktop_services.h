#pragma once
// What the model asks of the desktop rather than of a window: opening a URL or a folder with the
// desktop's default handler, keeping the desktop from idling while the model's idle timer is off and
// one of our windows is active, and the colour scheme (the desktop's light or dark appearance feeds
// the model's traits; a window that overrides its interface style forces libadwaita's scheme, so that
// the window matches the page). The requests later screens bring (document picker, share, print,
// find) are answered here too.
#include <gtk/gtk.h>

#include <memory>

#include "platform/ui/window.h"

namespace gtk {

class DesktopServices {
 public:
  explicit DesktopServices(GtkApplication* application);
  ~DesktopServices();
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;

  // The model changed what these follow: the idle-timer flag, or a window's style override or key
  // status.
  void idleTimerChanged();
  void interfaceStyleOverrideChanged();
  // One of our GTK windows became active or inactive.
  void activeWindowChanged();

  // Whether the desktop is being kept from idling (the inhibition asked for, whether or not a session
  // manager answers).
  bool isInhibitingIdle() const { return inhibiting_; }

 private:
  static void styleManagerDarkChanged(GObject*, GParamSpec*, gpointer self);
  void feedDesktopStyle();

  GtkApplication* application_;
  bool inhibiting_ = false;
  guint cookie_ = 0;
  gulong darkHandler_ = 0;
};

}  // namespace gtk
