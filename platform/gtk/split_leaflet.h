#pragma once
// A split view's two columns as the two pages of an AdwLeaflet. The model decides: the leaflet folds
// while the split view is collapsed and then shows the page of its top column; a swipe, Alt+Left or
// the mouse's back button in the folded leaflet asks the split view to show the other column, and the
// leaflet shows whatever column the split view chose. The column views keep the model's frames in
// their pages; an overlaid primary column lies over the secondary one in the secondary page.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/ui/geometry.h"
#include "platform/ui/split_view_controller.h"

namespace gtk {

class SplitLeaflet {
 public:
  explicit SplitLeaflet(const std::shared_ptr<ui::SplitViewController>& split);
  ~SplitLeaflet();
  SplitLeaflet(const SplitLeaflet&) = delete;
  SplitLeaflet& operator=(const SplitLeaflet&) = delete;

  // The leaflet; the caller takes a reference of its own.
  GtkWidget* widget() const { return leaflet_; }
  // The page a subview of the split view goes into, and where the page's top-left corner lies in the
  // split view's coordinates.
  GtkWidget* pageFor(const ui::View& subview, ui::Point& origin) const;
  // Brings the leaflet to the split view: folding, the primary page's width and presence, the page shown.
  void refresh();

  bool isFolded() const;
  // "primary" or "secondary": the page the leaflet shows (the one in view while folded).
  std::string visibleColumn() const;

 private:
  static void visibleChildChanged(GObject*, GParamSpec*, gpointer self);
  GtkWidget* pageOf(ui::SplitViewControllerColumn column) const;

  std::weak_ptr<ui::SplitViewController> split_;
  GtkWidget* leaflet_;
  GtkWidget* primary_;
  GtkWidget* secondary_;
};

}  // namespace gtk
