#pragma once
// What a view's mirror may ask of the presenter about the rest of the mirrored tree.

typedef struct _GtkWindow GtkWindow;

namespace ui {
class View;
}

namespace gtk {

struct Node;

class Tree {
 public:
  // The node of a mirrored view; none for another.
  virtual const Node* nodeOf(const ui::View& view) const = 0;
  // The GTK window that shows the view's model window; none while it is in none shown.
  virtual GtkWindow* gtkWindowOf(const ui::View& view) const = 0;
  // Puts the widgets of the view's mirrored subviews where the model has them.
  virtual void placeSubviews(const ui::View& view) = 0;

 protected:
  ~Tree() = default;
};

}  // namespace gtk
