/*
 * Gathers matching widgets by a recursive depth-first walk. Each widget is tested before its
 * children, which are visited first to last through sibling links.
 */
#include "platform/gtk/widget_tree.h"

namespace gtk {

namespace {

void collect(GtkWidget* widget, const std::function<bool(GtkWidget*)>& matches, std::vector<GtkWidget*>& found) {
  if (matches(widget)) found.push_back(widget);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    collect(child, matches, found);
}

}  // namespace

std::vector<GtkWidget*> widgetsWhere(GtkWidget* root, const std::function<bool(GtkWidget*)>& matches) {
  std::vector<GtkWidget*> found;
  collect(root, matches, found);
  return found;
}

}  // namespace gtk
