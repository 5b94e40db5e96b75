#pragma once
// What the GTK side shows of one widget, as tests read it.
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace gtk {

struct WidgetState {
  std::string kind;    // the GTK type name
  std::string text;    // the text the widget shows (widget_text.h), a window's title, a dialog's heading
  std::string detail;  // an entry's placeholder, a dialog's body, a popover's side ("top", "bottom"...),
                       // a window's colour scheme ("light", "dark"), a split view's page in view
                       // ("primary", "secondary")
  std::vector<std::string> items;  // a segmented control's titles, a dialog's responses, the texts of a
                                   // table's rows that GTK has made (a row's first text), a tab bar
                                   // controller's page titles, a share popover's buttons, in order
  bool visible = false;            // mapped on the display, for popovers, dialogs and windows; else set visible
  bool sensitive = true;
  bool focused = false;   // has the keyboard focus (a window or dialog: is active)
  bool hasArrow = false;  // a popover's
  double value = 0;       // a switch's state, a spinner's spinning, a segmented control's selection,
                          // whether a split view's leaflet is folded, a tab bar controller's page shown
  ui::Rect frame;         // where its container placed it, turned as it is (a window: its size; a
                          // popover: the rectangle it points at)
  ui::Size natural;       // the size GTK would give it by its content
  double opacity = 1;
};

}  // namespace gtk
