#pragma once
// A web view's find navigator shown as a search bar over the top of the page: a search entry,
// previous and next buttons and a close button. Typing sets the navigator's search text (which
// searches), Enter and Shift+Enter and the buttons move through the matches, Escape and the close
// button dismiss the navigator. The model stays the truth: the bar lives while the navigator shows.
#include <gtk/gtk.h>

#include <memory>

#include "platform/ui/find_interaction.h"
#include "platform/ui/geometry.h"

namespace gtk {

class FindBar {
 public:
  explicit FindBar(const std::shared_ptr<ui::FindInteraction>& interaction);
  // Takes the bar away without telling the model.
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  GtkWidget* widget() const { return bar_; }
  GtkWidget* entry() const { return entry_; }
  // Puts the bar, above everything else there, at the top of `page` (in `container`'s coordinates).
  void place(GtkWidget* container, const ui::Rect& page);
  // The navigator was shown (again): the entry takes the model's search text and the keyboard.
  void present();
  // The model's search text changed: the entry shows it.
  void showSearchText();

 private:
  std::weak_ptr<ui::FindInteraction> interaction_;
  GtkWidget* bar_;
  GtkWidget* entry_;
};

}  // namespace gtk
