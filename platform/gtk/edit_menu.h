#pragma once
// A view's edit menu shown as a GtkPopoverMenu at the rectangle the model points it at: the menu's
// actions as a horizontal row of icon buttons (inline menus as rows of their own, submenus as
// entries that open them), each picking its action in the model; closed by the user (a click
// outside, Escape), it dismisses the model's menu.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/edit_menu_interaction.h"

namespace gtk {

class EditMenuPopover {
 public:
  // Shows the interaction's presented menu from `host` (a frame container standing for `hostView`).
  EditMenuPopover(const std::shared_ptr<ui::EditMenuInteraction>& interaction, GtkWidget* host, const ui::View& hostView);
  // Closes it without telling the model.
  ~EditMenuPopover();
  EditMenuPopover(const EditMenuPopover&) = delete;
  EditMenuPopover& operator=(const EditMenuPopover&) = delete;

  GtkWidget* widget() const { return popover_; }
  // Picks the shown action with the title, as its button does; false when there is none enabled.
  bool activate(const std::string& title);
  // The titles of its actions, in the menu's order.
  std::vector<std::string> titles() const;

 private:
  GtkWidget* popover_;
  GSimpleActionGroup* actions_;
};

}  // namespace gtk
