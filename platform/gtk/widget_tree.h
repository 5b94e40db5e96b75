#pragma once
// Looking through GTK's widget tree.
#include <gtk/gtk.h>

#include <functional>
#include <vector>

namespace gtk {

// The widget and its descendants that match, in the tree's order (depth first, children in order).
std::vector<GtkWidget*> widgetsWhere(GtkWidget* root, const std::function<bool(GtkWidget*)>& matches);

}  // namespace gtk
