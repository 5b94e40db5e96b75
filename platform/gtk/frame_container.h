#pragma once
// The widget that stands for a view with subviews, and the layout manager of ours that puts every
// child where the model says: at its bounds size, moved and turned by its centre and transform (the
// rotated page slider), popovers presented at their anchors. What the widget answers to a pointer
// and what it draws come from the model too, through the hooks below.
#include <gtk/gtk.h>

#include <functional>

#include "platform/ui/geometry.h"

namespace gtk {

// Where a child sits in its container, in the container's coordinates (the superview's bounds
// with its origin taken away).
struct Placement {
  ui::Size size;
  ui::Point center;
  ui::AffineTransform transform;
};

// A new frame container, floating (the caller sinks it).
GtkWidget* newFrameContainer();
bool isFrameContainer(GtkWidget* widget);

// Puts the child into the container (when it is elsewhere) at the placement and asks for a new
// allocation. Popovers are parented here too and presented at their own pointing rectangle.
void placeChild(GtkWidget* container, GtkWidget* child, const Placement& placement);
// Takes the child out of whatever container or window holds it.
void removeFromParent(GtkWidget* child);
// Shows or hides the child; a child shown again is allocated again (GTK does not ask for it when the
// child was hidden with a resize pending).
void setShown(GtkWidget* child, bool shown);
// The placement last given to the child; none when it was never placed.
const Placement* placementOf(GtkWidget* child);

// Whether a point (in the widget's coordinates) belongs to the widget when GTK picks the target of
// a pointer event; without a hook, every point inside its allocation does.
void setContainsHook(GtkWidget* container, std::function<bool(ui::Point)> contains);
// Drawn above the widget's CSS background and below its children, in a box of the widget's size.
void setDrawHook(GtkWidget* container, std::function<void(GtkSnapshot*, ui::Size)> draw);
// Told of every new size GTK allocates to the widget (a window's content follows its window).
void setSizeHook(GtkWidget* container, std::function<void(ui::Size)> sized);

}  // namespace gtk
