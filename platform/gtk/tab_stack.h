#pragma once
// A tab bar controller's screens as the pages of a GtkStack, and its tab bar as a GtkStackSwitcher
// over that stack, both at the model's frames. The model decides: the stack shows the page of the
// selected screen, and a click on the switcher is the user's tap on the model's tab, which the model
// may refuse; the stack then shows whatever screen is selected.
#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/tab_bar_controller.h"

namespace gtk {

class TabStack {
 public:
  explicit TabStack(const std::shared_ptr<ui::TabBarController>& tabs);
  ~TabStack();
  TabStack(const TabStack&) = delete;
  TabStack& operator=(const TabStack&) = delete;

  // The frame container that stands for the controller's view; the caller takes a reference of its own.
  GtkWidget* widget() const { return container_; }
  // The switcher, which stands for the controller's tab bar.
  GtkWidget* switcher() const { return switcher_; }
  // Where a subview of the controller's view goes (a screen's page, or the container for the tab
  // bar), and where that place's top-left corner lies in the controller's view.
  GtkWidget* placeFor(const ui::View& subview, ui::Point& origin) const;
  // Brings the pages, their titles, the stack's frame and the page shown to the model.
  void refresh();

  // The pages' titles in order, and the one shown.
  std::vector<std::string> titles() const;
  int shownIndex() const;

 private:
  static void visibleChildChanged(GObject*, GParamSpec*, gpointer self);

  std::weak_ptr<ui::TabBarController> tabs_;
  GtkWidget* container_;
  GtkWidget* stack_;
  GtkWidget* switcher_;
  std::vector<const ui::ViewController*> screens_;  // one page each, in order
  std::vector<GtkWidget*> pages_;
};

}  // namespace gtk
